#pragma once
// One register of the tracer: a general purpose register (no fields) or, as TMJTracerPsr, a player
// status register shown as named bit fields; with the change mark of the last command step and a
// breakpoint.
#include <cstdint>
#include <memory>
#include <vector>

#include "TMJTracerSubregister.h"

class TMJTracerRegister {
public:
    static constexpr uint32_t gprCount = 4096;

    explicit TMJTracerRegister(uint32_t registerID);
    virtual ~TMJTracerRegister() = default;
    TMJTracerRegister(const TMJTracerRegister&) = delete;
    TMJTracerRegister& operator=(const TMJTracerRegister&) = delete;

    uint32_t registerID() const { return registerID_; }
    int32_t registerValue() const { return registerValue_; }
    // Equal values change nothing; otherwise the fields that change and the register are marked.
    void setRegisterValue(int32_t value);
    bool hasBreakpoint() const { return hasBreakpoint_; }
    void setHasBreakpoint(bool state) { hasBreakpoint_ = state; }
    bool isValueChanged() const { return isValueChanged_; }
    // Sets the mark of the register and of all its fields.
    void setIsValueChanged(bool state);
    const std::vector<std::unique_ptr<TMJTracerSubregister>>& subregisters() const { return subregisters_; }
    std::vector<std::unique_ptr<TMJTracerSubregister>>& mutableSubregisters() { return subregisters_; }
    // The register or one of its fields is marked changed and has a breakpoint.
    bool isValueBreakpointReached() const;
    // −1, 0 or +1 by ascending register ID.
    static int compareRegisterIDs(const TMJTracerRegister& a, const TMJTracerRegister& b);

protected:
    struct PsrTag {};
    TMJTracerRegister(uint32_t registerID, PsrTag) : registerID_(registerID) {}

private:
    uint32_t registerID_;
    int32_t registerValue_ = 0;
    bool hasBreakpoint_ = false;
    bool isValueChanged_ = false;
    std::vector<std::unique_ptr<TMJTracerSubregister>> subregisters_;
};
