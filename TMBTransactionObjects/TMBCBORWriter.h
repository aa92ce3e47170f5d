#pragma once
// Appends CBOR data items to a byte buffer, straight from the values written, in the encoding
// archives have always had: the shortest head for every integer, length and count, floats in single
// precision when that keeps them exactly (else double), NaN and the infinities in half precision.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "TMBValue.h"

class TMBCBORWriter {
public:
    void writeUnsigned(uint64_t value) { writeHead(0, value); }
    void writeSigned(int64_t value);
    void writeFloat(double value);
    void writeBoolean(bool value) { bytes_.push_back(value ? 0xF5 : 0xF4); }
    void writeText(std::string_view text);
    void writeBytes(std::span<const uint8_t> data);
    // Heads of an array of `count` items and of a map of `count` pairs; the items follow.
    void writeArrayHead(std::size_t count) { writeHead(4, count); }
    void writeMapHead(std::size_t count) { writeHead(5, count); }
    // Items encoded elsewhere, copied as they are.
    void writeEncoded(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    const TMBValue::Bytes& bytes() const { return bytes_; }
    TMBValue::Bytes takeBytes() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }
    void reserve(std::size_t size) { bytes_.reserve(size); }
    void clear() { bytes_.clear(); }

private:
    void writeHead(uint8_t major, uint64_t argument);
    template <class T>
    void writeBigEndian(T value);

    TMBValue::Bytes bytes_;
};
