/*
 * Encodes integers, floats, text and byte strings as CBOR, appending to one growing buffer.
 * Integers and lengths go through writeHead, and numbers wider than a byte through writeBigEndian.
 * Nothing is tracked between calls, so the caller must follow an array or map head with exactly as
 * many items as it announced.
 */
#include "TMBCBORWriter.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

template <class T>
void TMBCBORWriter::writeBigEndian(T value) {
    // The shift is signed so that the loop can end below zero; for a uint32_t it runs 24, 16, 8,
    // 0.
    for (int shift = 8 * (static_cast<int>(sizeof(T)) - 1); shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
}

void TMBCBORWriter::writeHead(uint8_t major, uint64_t argument) {
    const auto initial = static_cast<uint8_t>(major << 5);
    // 23 still fits in the initial byte, while 24 needs a second one.
    if (argument < 24) {
        bytes_.push_back(static_cast<uint8_t>(initial | argument));
    } else if (argument <= UINT8_MAX) {
        bytes_.push_back(initial | 24);
        bytes_.push_back(static_cast<uint8_t>(argument));
    } else if (argument <= UINT16_MAX) {
        bytes_.push_back(initial | 25);
        writeBigEndian(static_cast<uint16_t>(argument));
    } else if (argument <= UINT32_MAX) {
        bytes_.push_back(initial | 26);
        writeBigEndian(static_cast<uint32_t>(argument));
    } else {
        bytes_.push_back(initial | 27);
        writeBigEndian(argument);
    }
}

void TMBCBORWriter::writeSigned(int64_t value) {
    // -1 - value cannot overflow, even for INT64_MIN; -500 is stored as 499 under major type 1.
    if (value >= 0) writeHead(0, static_cast<uint64_t>(value));
    else writeHead(1, static_cast<uint64_t>(-1 - value));
}

void TMBCBORWriter::writeFloat(double value) {
    if (std::isnan(value)) {
        writeEncoded(std::array<uint8_t, 3>{0xF9, 0x7E, 0x00});
    } else if (std::isinf(value)) {
        writeEncoded(std::array<uint8_t, 3>{0xF9, static_cast<uint8_t>(value > 0 ? 0x7C : 0xFC), 0x00});
    } else if (value >= std::numeric_limits<float>::lowest() && value <= std::numeric_limits<float>::max() &&
               static_cast<double>(static_cast<float>(value)) == value) {
        // The range test comes before the narrowing cast, which is undefined for doubles beyond
        // float's range. 0.5 gets here, 0.1 does not.
        bytes_.push_back(0xFA);
        writeBigEndian(std::bit_cast<uint32_t>(static_cast<float>(value)));
    } else {
        bytes_.push_back(0xFB);
        writeBigEndian(std::bit_cast<uint64_t>(value));
    }
}

void TMBCBORWriter::writeText(std::string_view text) {
    writeHead(3, text.size());
    writeEncoded({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void TMBCBORWriter::writeBytes(std::span<const uint8_t> data) {
    writeHead(2, data.size());
    writeEncoded(data);
}
