/*
 * Creates registers on demand in two maps and routes value changes through one place, which marks
 * the register and tells the listener. Const queries treat an absent register as 0, unmarked and
 * without a breakpoint, which is also the state of a newly made one. A command step is meant to
 * begin by clearing the marks; writes then set them, and the breakpoint check reads them. Reset
 * works on the registers directly, so the listener hears nothing of it.
 */
#include "TMJTracerRegisterStore.h"

#include "TMBFailure.h"
#include "TMBFormat.h"

TMJTracerRegisterStore::TMJTracerRegisterStore() { resetGprsAndPsrs(); }

TMJTracerRegister& TMJTracerRegisterStore::gprForGprID(uint32_t gprID) {
    // The lookup inserts an empty slot before the register exists.
    auto& slot = gprs_[gprID];
    if (!slot) {
        try {
            slot = std::make_unique<TMJTracerRegister>(gprID);
        } catch (...) {
            // An ID that the constructor rejects must not leave its empty slot behind, because the
            // loops and const queries dereference each entry without a null check.
            gprs_.erase(gprID);
            throw;
        }
    }
    return *slot;
}

TMJTracerPsr& TMJTracerRegisterStore::psrForPsrID(uint32_t psrID) {
    auto& slot = psrs_[psrID];
    if (!slot) {
        try {
            slot = std::make_unique<TMJTracerPsr>(psrID);
        } catch (...) {
            // As for the GPRs, a rejected ID must not stay in the map as a null entry.
            psrs_.erase(psrID);
            throw;
        }
    }
    return *slot;
}

void TMJTracerRegisterStore::setValue(TMJTracerRegister& reg, int32_t value, uint32_t identifier) {
    const int32_t old = reg.registerValue();
    reg.setRegisterValue(value);
    // The listener runs after the store, so it can already read the new value here. Writing an
    // equal value is silent.
    if (old != value && changeListener_) changeListener_(identifier, old, value);
}

void TMJTracerRegisterStore::setValueForGprID(int32_t value, uint32_t gprID) { setValue(gprForGprID(gprID), value, gprID); }

void TMJTracerRegisterStore::setValueForPsrID(int32_t value, uint32_t psrID) {
    // PSR identifiers follow the 4096 GPR identifiers, so a change of PSR 4 is reported as 4100.
    setValue(psrForPsrID(psrID), value, firstPsrIdentifier + psrID);
}

int32_t TMJTracerRegisterStore::valueForGprID(uint32_t gprID) const {
    auto it = gprs_.find(gprID);
    return it == gprs_.end() ? 0 : it->second->registerValue();
}

int32_t TMJTracerRegisterStore::valueForPsrID(uint32_t psrID) const {
    auto it = psrs_.find(psrID);
    return it == psrs_.end() ? 0 : it->second->registerValue();
}

bool TMJTracerRegisterStore::isValueChangedAtGprID(uint32_t gprID) const {
    auto it = gprs_.find(gprID);
    return it != gprs_.end() && it->second->isValueChanged();
}

bool TMJTracerRegisterStore::isValueChangedAtPsrID(uint32_t psrID) const {
    auto it = psrs_.find(psrID);
    return it != psrs_.end() && it->second->isValueChanged();
}

bool TMJTracerRegisterStore::hasBreakpointAtGprID(uint32_t gprID) const {
    auto it = gprs_.find(gprID);
    return it != gprs_.end() && it->second->hasBreakpoint();
}

bool TMJTracerRegisterStore::hasBreakpointAtPsrID(uint32_t psrID) { return psrForPsrID(psrID).hasBreakpoint(); }

void TMJTracerRegisterStore::setHasBreakpointAtGprID(bool state, uint32_t gprID) { gprForGprID(gprID).setHasBreakpoint(state); }

void TMJTracerRegisterStore::setHasBreakpointAtPsrID(bool state, uint32_t psrID) { psrForPsrID(psrID).setHasBreakpoint(state); }

TMJTracerSubregister& TMJTracerRegisterStore::subregister(std::size_t index, uint32_t psrID) {
    // Asking for a field creates the PSR if needed, which is why the field queries are not const.
    const auto& fields = psrForPsrID(psrID).subregisters();
    if (index >= fields.size()) TMB_FAIL("TMJTracer", "subregisterAtSubregisterIndex:forPsrID:", "Invalid subregister index");
    return *fields[index];
}

std::size_t TMJTracerRegisterStore::subregisterCountForPsrID(uint32_t psrID) { return psrForPsrID(psrID).subregisters().size(); }

std::string TMJTracerRegisterStore::subregisterNameAtSubregisterIndex(std::size_t index, uint32_t psrID) {
    return subregister(index, psrID).subregisterName();
}

std::string TMJTracerRegisterStore::subregisterValueAtSubregisterIndex(std::size_t index, uint32_t psrID) {
    return subregister(index, psrID).subregisterValue();
}

bool TMJTracerRegisterStore::isValueChangedAtSubregisterIndex(std::size_t index, uint32_t psrID) {
    return subregister(index, psrID).isValueChanged();
}

bool TMJTracerRegisterStore::hasBreakpointAtSubregisterIndex(std::size_t index, uint32_t psrID) {
    return subregister(index, psrID).hasBreakpoint();
}

void TMJTracerRegisterStore::setHasBreakpointAtSubregisterIndex(bool state, std::size_t index, uint32_t psrID) {
    subregister(index, psrID).setHasBreakpoint(state);
}

std::optional<std::set<uint32_t>> TMJTracerRegisterStore::valueChangedGprIDs() const {
    std::set<uint32_t> ids;
    for (const auto& [id, reg] : gprs_)
        if (reg->isValueChanged()) ids.insert(id);
    if (ids.empty()) return std::nullopt;
    return ids;
}

std::optional<std::set<uint32_t>> TMJTracerRegisterStore::valueChangedPsrIDs() const {
    std::set<uint32_t> ids;
    for (const auto& [id, reg] : psrs_)
        if (reg->isValueChanged()) ids.insert(id);
    if (ids.empty()) return std::nullopt;
    return ids;
}

void TMJTracerRegisterStore::clearValueChanges() {
    for (auto& [id, reg] : gprs_) reg->setIsValueChanged(false);
    for (auto& [id, reg] : psrs_) reg->setIsValueChanged(false);
}

bool TMJTracerRegisterStore::isValueBreakpointReached() const {
    // GPRs have no fields, so the register's own mark and breakpoint are enough; PSRs also need
    // their fields checked.
    for (const auto& [id, reg] : gprs_)
        if (reg->isValueChanged() && reg->hasBreakpoint()) return true;
    for (const auto& [id, reg] : psrs_)
        if (reg->isValueBreakpointReached()) return true;
    return false;
}

void TMJTracerRegisterStore::resetGprsAndPsrs() {
    for (auto& [id, reg] : gprs_) {
        reg->setRegisterValue(0);
        reg->setIsValueChanged(false);
    }
    // PSRs without a start value below, such as PSR 6 or the backups 36 to 44, end up at 0. Their
    // marks are not cleared yet, because the start values would set them again.
    for (auto& [id, reg] : psrs_) reg->setRegisterValue(0);
    static const std::pair<uint32_t, uint32_t> startValues[] = {
        {0, 1},         {1, 0xFF},      {2, 0x0FFF0FFF}, {3, 1},        {4, 0xFFFF},    {5, 0xFFFF},
        {10, 0xFFFF},   {12, 0xFF},     {13, 0xFF},      {14, 0xFFFF},  {16, 0x656E67}, {17, 0x656E67},
        {18, 0x656E67}, {19, 0x5553},   {20, 1},         {31, 0x30200}, {15, 0x1111},
    };
    // This also creates the listed PSRs on the first run, from the constructor.
    for (const auto& [psr, value] : startValues) psrForPsrID(psr).setRegisterValue(static_cast<int32_t>(value));
    // Must come last, so that neither the zeroing nor the start values count as changes.
    for (auto& [id, reg] : psrs_) reg->setIsValueChanged(false);
}

namespace {
// Pairs of playback PSR and backup PSR, used in both directions. PSR 9 is not among them, so a
// restore leaves it as it is.
const std::pair<uint32_t, uint32_t> playbackPsrBackups[] = {{4, 36}, {5, 37}, {6, 38}, {7, 39}, {8, 40}, {10, 42}, {11, 43}, {12, 44}};
}  // namespace

void TMJTracerRegisterStore::backupPlaybackPsrs() {
    // Goes through the normal setter, so changed backup registers are marked and reported like any
    // other write.
    for (const auto& [psr, backup] : playbackPsrBackups) setValueForPsrID(valueForPsrID(psr), backup);
}

void TMJTracerRegisterStore::restorePlaybackPsrs() {
    // Needs an earlier backup: straight after a reset the backup PSRs read 0, and these zeros
    // would replace start values such as 0xFFFF in PSR 4.
    for (const auto& [psr, backup] : playbackPsrBackups) setValueForPsrID(valueForPsrID(backup), psr);
}

std::string TMJTracerRegisterStore::registerName(uint32_t registerIdentifier) {
    // Unlike psrName, this gives the plain number: 4100 becomes "PSR 4".
    return registerIdentifier < firstPsrIdentifier ? TMBFormat("GPR %lu", registerIdentifier)
                                                   : TMBFormat("PSR %lu", registerIdentifier - firstPsrIdentifier);
}
