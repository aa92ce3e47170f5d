#pragma once
// Fixed-length ASCII codes inside BDMV records (three-letter language codes, twelve-character ISRCs):
// conversion between the file bytes and strings.
#include <cstddef>
#include <cstdint>
#include <string>

class TMDAsciiCode {
public:
    // The bytes as a string; empty when any byte is not ASCII.
    static std::string stringFromBytes(const uint8_t* bytes, std::size_t length);
    // Writes the string into exactly length bytes; false when it is not exactly length ASCII bytes.
    static bool getBytes(uint8_t* bytes, std::size_t length, const std::string& code);
};
