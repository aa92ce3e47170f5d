#include "TMDAsciiCode.h"

#include <algorithm>

std::string TMDAsciiCode::stringFromBytes(const uint8_t* bytes, std::size_t length) {
    if (std::any_of(bytes, bytes + length, [](uint8_t b) { return b >= 0x80; })) return {};
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

bool TMDAsciiCode::getBytes(uint8_t* bytes, std::size_t length, const std::string& code) {
    if (code.size() != length) return false;
    if (std::any_of(code.begin(), code.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) return false;
    std::copy(code.begin(), code.end(), bytes);
    return true;
}
