#pragma once
// The state of one menu button while the tracer shows its page: enabled, selected or activated
// (none without a button). States are replaced, never changed in place.
#include <cstdint>

#include "TMBRef.h"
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

private:
    TMJTracerButtonState(const TMBRef<TMDIGButton>& button, TMJButtonStateKind state);

    TMBRef<TMDIGButton> button_;
    TMJButtonStateKind state_;
};
