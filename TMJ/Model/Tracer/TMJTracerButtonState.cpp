/*
 * Pairs a menu button with its state and draws the matching picture only when first asked for.
 * Both picture accessors go through image(), which fills a cache held by shared pointer, so copies
 * of a state share one rendering.
 */
#include "TMJTracerButtonState.h"

// A null button forces the state to none, whatever was asked for, so isEnabled() implies a button.
TMJTracerButtonState::TMJTracerButtonState(const TMBRef<TMDIGButton>& button, TMJButtonStateKind state)
    : button_(button), state_(button ? state : TMJButtonStateKind::none) {}

TMJTracerButtonState TMJTracerButtonState::enabledStateWithButton(const TMBRef<TMDIGButton>& button) {
    return {button, TMJButtonStateKind::enabled};
}

TMJTracerButtonState TMJTracerButtonState::selectedStateWithButton(const TMBRef<TMDIGButton>& button) {
    return {button, TMJButtonStateKind::selected};
}

TMJTracerButtonState TMJTracerButtonState::activatedStateWithButton(const TMBRef<TMDIGButton>& button) {
    return {button, TMJButtonStateKind::activated};
}

const TMJTracerButtonState::Image& TMJTracerButtonState::image() const {
    if (image_->isMade) return *image_;
    // Set before the work, so a failed rendering is remembered too and not tried again on each
    // call.
    image_->isMade = true;
    if (!button_) return *image_;
    const TMDGraphicsRenderer::ButtonState drawn = state_ == TMJButtonStateKind::activated ? TMDGraphicsRenderer::ButtonState::activated
                                                   : state_ == TMJButtonStateKind::selected ? TMDGraphicsRenderer::ButtonState::selected
                                                                                             : TMDGraphicsRenderer::ButtonState::normal;
    const TMBRef<TMDGraphicsCut> cut = TMDGraphicsRenderer::firstCutOfButton(*button_, drawn);
    TMDGraphicsRenderer::Picture picture;
    if (!cut || !TMDGraphicsRenderer::renderCut(*cut, &picture)) return *image_;
    image_->picture = std::move(picture);
    // Set only along with a picture; without one the origin stays at its default.
    image_->origin = cut->framePixelOrigin();
    return *image_;
}

const TMDGraphicsRenderer::Picture* TMJTracerButtonState::buttonImageRep() const {
    const Image& made = image();
    return made.picture ? &*made.picture : nullptr;
}

TMBPoint TMJTracerButtonState::buttonImageOrigin() const { return image().origin; }
