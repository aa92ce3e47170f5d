#pragma once
// The registers of the tracer: 4096 general purpose and 128 player status registers, created on first
// need, with their reset values, change marks and breakpoints; a listener hears every value change.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "TMJTracerPsr.h"

class TMJTracerRegisterStore {
public:
    // Register identifiers of the job's register list: 0–4095 name GPR n, 4096 + n PSR n.
    static constexpr uint32_t firstPsrIdentifier = 4096;
    // Told the register identifier, the old and the new value after a value changed.
    using ChangeListener = std::function<void(uint32_t registerIdentifier, int32_t oldValue, int32_t newValue)>;

    TMJTracerRegisterStore();

    TMJTracerRegister& gprForGprID(uint32_t gprID);
    TMJTracerPsr& psrForPsrID(uint32_t psrID);
    void setValueForGprID(int32_t value, uint32_t gprID);
    void setValueForPsrID(int32_t value, uint32_t psrID);
    // 0 / false for a register that does not exist yet; nothing is created.
    int32_t valueForGprID(uint32_t gprID) const;
    int32_t valueForPsrID(uint32_t psrID) const;
    bool isValueChangedAtGprID(uint32_t gprID) const;
    bool isValueChangedAtPsrID(uint32_t psrID) const;
    bool hasBreakpointAtGprID(uint32_t gprID) const;
    // Creates the PSR.
    bool hasBreakpointAtPsrID(uint32_t psrID);
    void setHasBreakpointAtGprID(bool state, uint32_t gprID);
    void setHasBreakpointAtPsrID(bool state, uint32_t psrID);

    std::size_t subregisterCountForPsrID(uint32_t psrID);
    std::string subregisterNameAtSubregisterIndex(std::size_t index, uint32_t psrID);
    std::string subregisterValueAtSubregisterIndex(std::size_t index, uint32_t psrID);
    bool isValueChangedAtSubregisterIndex(std::size_t index, uint32_t psrID);
    bool hasBreakpointAtSubregisterIndex(std::size_t index, uint32_t psrID);
    void setHasBreakpointAtSubregisterIndex(bool state, std::size_t index, uint32_t psrID);

    // The IDs marked changed, or none when no register is.
    std::optional<std::set<uint32_t>> valueChangedGprIDs() const;
    std::optional<std::set<uint32_t>> valueChangedPsrIDs() const;
    // Clears the change marks of every register (the start of a command step).
    void clearValueChanges();
    // A changed register (or field) has a breakpoint.
    bool isValueBreakpointReached() const;
    // Every GPR 0, the PSRs at their player start values, no change marks; breakpoints stay.
    void resetGprsAndPsrs();
    // The playback PSRs a call saves and a resume brings back: PSR 4–8 ↔ 36–40, PSR 10–12 ↔ 42–44.
    void backupPlaybackPsrs();
    void restorePlaybackPsrs();

    void setChangeListener(ChangeListener listener) { changeListener_ = std::move(listener); }
    // "GPR n" or "PSR n" of a register identifier.
    static std::string registerName(uint32_t registerIdentifier);

private:
    void setValue(TMJTracerRegister& reg, int32_t value, uint32_t identifier);
    TMJTracerSubregister& subregister(std::size_t index, uint32_t psrID);

    std::map<uint32_t, std::unique_ptr<TMJTracerRegister>> gprs_;
    std::map<uint32_t, std::unique_ptr<TMJTracerPsr>> psrs_;
    ChangeListener changeListener_;
};
