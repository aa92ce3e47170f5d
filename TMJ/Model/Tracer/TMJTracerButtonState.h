#pragma once
// The state of one menu button while the tracer shows its page: enabled, selected or activated
// (none without a button). States are replaced, never changed in place.
#include <cstdint>
#include <memory>
#include <optional>

#include "TMBRef.h"
#include "TMDGraphicsRenderer.h"
#include "TMDIGButton.h"

enum class TMJButtonStateKind : uint32_t { none = 0, enabled = 1, selected = 2, activated = 3 };

class TMJTracerButtonState {
public:
    static TMJTracerButtonState enabledStateWithButton(const TMBRef<TMDIGButton>& button);
    static TMJTracerButtonState selectedStateWithButton(const TMBRef<TMDIGButton>& button);
    static TMJTracerButtonState activatedStateWithButton(const TMBRef<TMDIGButton>& button);

    const TMBRef<TMDIGButton>& button() const { return button_; }
    TMJButtonStateKind state() const { return state_; }
    bool isEnabled() const { return state_ >= TMJButtonStateKind::enabled; }
    bool isSelected() const { return state_ >= TMJButtonStateKind::selected; }
    bool isActivated() const { return state_ >= TMJButtonStateKind::activated; }
    // The first image of the state's animation (through its palette, cropped) and where it lies on
    // the video; null without a button, an animation or decodable pixels. Made once per state.
    const TMDGraphicsRenderer::Picture* buttonImageRep() const;
    TMBPoint buttonImageOrigin() const;

private:
    TMJTracerButtonState(const TMBRef<TMDIGButton>& button, TMJButtonStateKind state);

    struct Image {
        bool isMade = false;
        std::optional<TMDGraphicsRenderer::Picture> picture;
        TMBPoint origin{};
    };
    const Image& image() const;

    TMBRef<TMDIGButton> button_;
    TMJButtonStateKind state_;
    std::shared_ptr<Image> image_ = std::make_shared<Image>();
};
