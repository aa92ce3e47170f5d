/*
 * Gives the object classes a table-driven CRC, a buffer comparison that reports where two buffers
 * part, and a lookup of display names. compareData settles length and full equality first, then
 * leaves it to compareBytes to locate the first difference. Their messages go through
 * logDiagnostic, which one process-wide flag switches on or off. The name lookups end in the
 * string-keyed overload, which searches a map of maps and answers nothing when either key is
 * absent.
 */
#include "TMDObject.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "TMBFormat.h"
#include "TMDSpecNames.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDObject)

namespace {

std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        // Shifts out the top bit and folds in the polynomial when that bit was set. Index 1 starts
        // as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth gives 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
        table[i] = crc;
    }
    return table;
}

// Up to four bytes from `bytes`, as "%.2X" each, separated by spaces.
std::string hexBytes(std::span<const uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) text += TMBFormat(i == 0 ? "%.2X" : " %.2X", bytes[i]);
    return text;
}

// Read once at program start. The variable counts as set whatever its value, even an empty one.
std::atomic<bool> diagnosticsEnabled{std::getenv("TAMBER_DIAGNOSTICS") != nullptr};

void logDiagnostic(const std::string& line) {
    if (diagnosticsEnabled.load(std::memory_order_relaxed)) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

uint32_t TMDObject::crc32FromBytes(std::span<const uint8_t> bytes) {
    // Built by the first call and kept; the language guarantees one initialization even when first
    // calls coincide.
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : bytes) crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    return crc;
}

void TMDObject::setDiagnosticsEnabled(bool enabled) { diagnosticsEnabled.store(enabled); }

bool TMDObject::compareData(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& candidate) {
    if (reference.size() != candidate.size()) {
        logDiagnostic(TMBFormat("Data length (%ld) should be %ld", candidate.size(), reference.size()));
        return false;
    }
    if (reference == candidate) return true;
    return compareBytes(reference, candidate);
}

bool TMDObject::compareBytes(std::span<const uint8_t> reference, std::span<const uint8_t> candidate) {
    const std::size_t length = std::min(reference.size(), candidate.size());
    const auto mismatch = std::mismatch(reference.begin(), reference.begin() + length, candidate.begin());
    if (mismatch.first == reference.begin() + length) return true;
    // Rounds down to a multiple of four: a difference at byte 6 of 7 is logged from offset 4, with
    // the 3 bytes left there.
    const std::size_t offset = static_cast<std::size_t>(mismatch.first - reference.begin()) & ~std::size_t{3};
    const std::size_t count = std::min<std::size_t>(4, length - offset);
    logDiagnostic(TMBFormat("Offset 0x%lX (%ld) is: %@ should be: %@", offset, offset, hexBytes(candidate.subspan(offset, count)),
                            hexBytes(reference.subspan(offset, count))));
    return false;
}

std::optional<std::string> TMDObject::specPidNameName(int64_t pid) {
    if (auto name = specNameForObjectKey("pidName", pid)) return name;
    // PID 0x1105 without an entry of its own is looked up as 0x1100.
    return specNameForObjectKey("pidName", pid & ~int64_t{0x1F});
}

std::optional<std::string> TMDObject::specNameForObjectKey(const std::string& objectKey, int64_t nameValue) {
    return specNameForObjectKey(objectKey, TMBFormat("%ld", nameValue));
}

std::optional<std::string> TMDObject::specNameForObjectKey(const std::string& objectKey, const std::string& nameKey) {
    const TMDSpecNames::Names& names = TMDSpecNames::names();
    auto object = names.find(objectKey);
    if (object == names.end()) return std::nullopt;
    auto name = object->second.find(nameKey);
    if (name == object->second.end()) return std::nullopt;
    return name->second;
}
