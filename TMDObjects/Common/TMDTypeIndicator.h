#pragma once
// The four ASCII bytes that open every BDMV file ("INDX", "MOBJ", "MPLS", "HDMV"), read as one
// big-endian word, and the reader's check of them.
#include <cstdint>
#include <string>

#include "TMBError.h"

class TMDTypeIndicator {
public:
    // The word of four characters ("INDX" → 0x494E4458).
    static constexpr uint32_t fromText(const char (&text)[5]) {
        return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
               (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
    }
    // The four characters of a word, with "?" for bytes that are not printable ASCII.
    static std::string text(uint32_t value);
    // True when found equals expected; otherwise false with an error naming both.
    static bool check(uint32_t found, uint32_t expected, TMBErrorRef* error);
};
