#pragma once
// Bounds-checked cursor over outside bytes: reads fields in its byte order (or an explicit one). A
// read past the end answers zero and marks the reader failed (sticky), so a parser can read a whole
// structure and check `ok()` once; `require(n)` checks ahead before a variable-length part. The
// offset of the first failure (from the start of the outermost data, shared with sub-readers) is
// kept for messages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "TMBByteOrder.h"

class TMBByteReader {
public:
    explicit TMBByteReader(std::span<const uint8_t> bytes, TMBByteOrder order = TMBByteOrder::BigEndian)
        : bytes_(bytes), order_(order) {}

    bool ok() const { return ok_; }
    // Marks the reader failed at its position, or at an earlier position of a field it refuses.
    void fail() { failAt(position_); }
    void failAt(std::size_t position);
    TMBByteOrder byteOrder() const { return order_; }
    std::size_t position() const { return position_; }
    // The position counted from the start of the outermost reader's data.
    std::size_t offset() const { return base_ + position_; }
    std::size_t length() const { return bytes_.size(); }
    std::size_t remaining() const { return ok_ ? bytes_.size() - position_ : 0; }
    // The offset (from the start of the outermost data) of the first read, seek or refusal that
    // failed in this reader or in one taken from it; none while everything succeeded.
    std::optional<std::size_t> failureOffset() const;

    // Moves to an absolute position; a position beyond the end fails.
    bool seek(std::size_t position);
    bool skip(std::size_t count);
    // Answers whether count more bytes can be read; marks the reader failed when not.
    bool require(std::size_t count);

    uint8_t u8();
    // Fields in the reader's byte order.
    uint16_t u16() { return static_cast<uint16_t>(read(2, order_)); }
    uint32_t u24() { return static_cast<uint32_t>(read(3, order_)); }
    uint32_t u32() { return static_cast<uint32_t>(read(4, order_)); }
    uint64_t u64() { return read(8, order_); }
    // Fields in an explicit byte order.
    uint16_t u16be() { return static_cast<uint16_t>(read(2, TMBByteOrder::BigEndian)); }
    uint32_t u24be() { return static_cast<uint32_t>(read(3, TMBByteOrder::BigEndian)); }
    uint32_t u32be() { return static_cast<uint32_t>(read(4, TMBByteOrder::BigEndian)); }
    uint64_t u64be() { return read(8, TMBByteOrder::BigEndian); }
    uint16_t u16le() { return static_cast<uint16_t>(read(2, TMBByteOrder::LittleEndian)); }
    uint32_t u32le() { return static_cast<uint32_t>(read(4, TMBByteOrder::LittleEndian)); }
    uint64_t u64le() { return read(8, TMBByteOrder::LittleEndian); }
    // The next count bytes (empty span and failed when fewer remain).
    std::span<const uint8_t> bytes(std::size_t count);
    // The next count bytes without moving past them.
    std::span<const uint8_t> peek(std::size_t count);
    std::string string(std::size_t count);
    // A reader (same byte order) over the next count bytes; this reader moves past them.
    TMBByteReader subReader(std::size_t count);
    // A reader over everything after the position; this reader moves to the end.
    TMBByteReader rest() { return subReader(remaining()); }

private:
    uint64_t read(unsigned width, TMBByteOrder order);

    std::span<const uint8_t> bytes_;
    TMBByteOrder order_;
    std::size_t position_ = 0;
    std::size_t base_ = 0;
    bool ok_ = true;
    // Shared by a reader and the sub-readers taken from it, made when first needed.
    std::shared_ptr<std::optional<std::size_t>> firstFailure_;
};
