/*
 * Converts between raw bytes and strings, refusing any value of 0x80 or above.
 */
#include "TMDAsciiCode.h"

#include <algorithm>

std::string TMDAsciiCode::stringFromBytes(std::span<const uint8_t> bytes) {
    if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x80; })) return {};
    return std::string(bytes.begin(), bytes.end());
}

bool TMDAsciiCode::getBytes(std::span<uint8_t> bytes, const std::string& code) {
    if (code.size() != bytes.size()) return false;
    // The cast matters where char is signed, and checking before copying leaves the destination
    // untouched on failure.
    if (std::any_of(code.begin(), code.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) return false;
    std::copy(code.begin(), code.end(), bytes.begin());
    return true;
}
