#include "TMJTracerButtonState.h"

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
