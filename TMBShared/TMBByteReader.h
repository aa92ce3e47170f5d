#pragma once
// Bounds-checked reader of big- and little-endian fields from outside data. A read past the end
// answers zero and marks the reader failed (sticky), so a parser can read a whole structure and
// check `ok()` once; `require(n)` checks ahead before a variable-length part.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class TMBByteReader {
public:
    TMBByteReader(const uint8_t* data, std::size_t length) : data_(data), length_(length) {}
    explicit TMBByteReader(std::span<const uint8_t> bytes) : data_(bytes.data()), length_(bytes.size()) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    std::size_t position() const { return position_; }
    std::size_t length() const { return length_; }
    std::size_t remaining() const { return ok_ ? length_ - position_ : 0; }
    const uint8_t* data() const { return data_; }

    // Moves to an absolute position; a position beyond the end fails.
    bool seek(std::size_t position);
    bool skip(std::size_t count);
    // Answers whether count more bytes can be read; marks the reader failed when not.
    bool require(std::size_t count);

    uint8_t u8();
    uint16_t u16be();
    uint32_t u24be();
    uint32_t u32be();
    uint64_t u64be();
    uint16_t u16le();
    uint32_t u32le();
    uint64_t u64le();
    // The next count bytes (empty span and failed when fewer remain).
    std::span<const uint8_t> bytes(std::size_t count);
    std::string string(std::size_t count);
    // A reader over the next count bytes; this reader moves past them.
    TMBByteReader subReader(std::size_t count);

private:
    uint64_t readBig(unsigned width);
    uint64_t readLittle(unsigned width);

    const uint8_t* data_;
    std::size_t length_;
    std::size_t position_ = 0;
    bool ok_ = true;
};
