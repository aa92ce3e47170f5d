/*
 * Keeps a register's value together with change marks that last until they are cleared, so a value
 * that changes and returns still counts as changed.
 */
#include "TMJTracerRegister.h"

#include "TMBFailure.h"

TMJTracerRegister::TMJTracerRegister(uint32_t registerID) : registerID_(registerID) {
    if (registerID >= gprCount) TMB_FAIL("TMJTracerRegister", "initWithRegisterID:", "Invalid register number");
}

void TMJTracerRegister::setRegisterValue(int32_t value) {
    if (value == registerValue_) return;
    // The fields compare the new value with the one still stored here, so this must run before the
    // assignment below.
    for (auto& subregister : subregisters_) subregister->noteRegisterValue(value);
    registerValue_ = value;
    isValueChanged_ = true;
}

void TMJTracerRegister::setIsValueChanged(bool state) {
    for (auto& subregister : subregisters_) subregister->setIsValueChanged(state);
    isValueChanged_ = state;
}

bool TMJTracerRegister::isValueBreakpointReached() const {
    if (!isValueChanged_) return false;
    if (hasBreakpoint_) return true;
    // A field's breakpoint counts only when that field's own bits changed.
    for (const auto& subregister : subregisters_)
        if (subregister->isValueChanged() && subregister->hasBreakpoint()) return true;
    return false;
}

int TMJTracerRegister::compareRegisterIDs(const TMJTracerRegister& a, const TMJTracerRegister& b) {
    return a.registerID_ < b.registerID_ ? -1 : a.registerID_ > b.registerID_ ? 1 : 0;
}
