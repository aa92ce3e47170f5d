#pragma once
// Fixed-length ASCII codes inside BDMV records (three-letter language codes, twelve-character ISRCs):
// conversion between the file bytes and strings.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class TMDAsciiCode {
public:
    // The bytes as a string; empty when any byte is not ASCII.
    static std::string stringFromBytes(std::span<const uint8_t> bytes);
    // Writes the string into the bytes; false when it is not exactly that many ASCII bytes.
    static bool getBytes(std::span<uint8_t> bytes, const std::string& code);
};
