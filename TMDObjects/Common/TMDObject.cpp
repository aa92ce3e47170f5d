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
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
        table[i] = crc;
    }
    return table;
}

// Up to four bytes from `bytes`, as "%.2X" each, separated by spaces.
std::string hexBytes(const uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += TMBFormat(i == 0 ? "%.2X" : " %.2X", bytes[i]);
    return text;
}

std::atomic<bool> diagnosticsEnabled{std::getenv("TAMBER_DIAGNOSTICS") != nullptr};

void logDiagnostic(const std::string& line) {
    if (diagnosticsEnabled.load(std::memory_order_relaxed)) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

uint32_t TMDObject::crc32FromBytes(const uint8_t* bytes, std::size_t length) {
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

void TMDObject::setDiagnosticsEnabled(bool enabled) { diagnosticsEnabled.store(enabled); }

bool TMDObject::compareData(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& candidate) {
    if (reference.size() != candidate.size()) {
        logDiagnostic(TMBFormat("Data length (%ld) should be %ld", candidate.size(), reference.size()));
        return false;
    }
    if (reference == candidate) return true;
    return compareBytes(reference.data(), candidate.data(), std::min(reference.size(), candidate.size()));
}

bool TMDObject::compareBytes(const uint8_t* reference, const uint8_t* candidate, std::size_t length) {
    const auto mismatch = std::mismatch(reference, reference + length, candidate);
    if (mismatch.first == reference + length) return true;
    const std::size_t offset = static_cast<std::size_t>(mismatch.first - reference) & ~std::size_t{3};
    const std::size_t count = std::min<std::size_t>(4, length - offset);
    logDiagnostic(TMBFormat("Offset 0x%lX (%ld) is: %@ should be: %@", offset, offset, hexBytes(candidate + offset, count),
                            hexBytes(reference + offset, count)));
    return false;
}

std::optional<std::string> TMDObject::specPidNameName(int64_t pid) {
    if (auto name = specNameForObjectKey("pidName", pid)) return name;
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
