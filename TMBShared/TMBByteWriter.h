#pragma once
// Growing buffer for writing fields in its byte order (or an explicit one), with back-patching of
// lengths and counts that are known only after their contents are written. A length block writes a
// 16- or 32-bit length field and fills it in with the number of bytes written after the field when
// it closes; a length too large for its field marks the writer failed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "TMBByteOrder.h"

class TMBByteWriter {
public:
    explicit TMBByteWriter(TMBByteOrder order = TMBByteOrder::BigEndian) : order_(order) {}

    // False once a length did not fit its field.
    bool ok() const { return ok_; }
    TMBByteOrder byteOrder() const { return order_; }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

    void u8(uint8_t v) { bytes_.push_back(v); }
    // Fields in the writer's byte order.
    void u16(uint16_t v) { write(v, 2, order_); }
    void u24(uint32_t v) { write(v, 3, order_); }
    void u32(uint32_t v) { write(v, 4, order_); }
    void u64(uint64_t v) { write(v, 8, order_); }
    // Fields in an explicit byte order.
    void u16be(uint16_t v) { write(v, 2, TMBByteOrder::BigEndian); }
    void u24be(uint32_t v) { write(v, 3, TMBByteOrder::BigEndian); }
    void u32be(uint32_t v) { write(v, 4, TMBByteOrder::BigEndian); }
    void u64be(uint64_t v) { write(v, 8, TMBByteOrder::BigEndian); }
    void u16le(uint16_t v) { write(v, 2, TMBByteOrder::LittleEndian); }
    void u32le(uint32_t v) { write(v, 4, TMBByteOrder::LittleEndian); }
    void u64le(uint64_t v) { write(v, 8, TMBByteOrder::LittleEndian); }
    void append(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Pads with zeros up to a multiple of alignment.
    void align(std::size_t alignment);

    // Overwrites an earlier field in the writer's byte order (the field must lie within what is
    // written; a value too large for a field of that width marks the writer failed).
    void patch16(std::size_t position, uint64_t v) { patch(position, v, 2, order_); }
    void patch32(std::size_t position, uint64_t v) { patch(position, v, 4, order_); }
    void patchU16be(std::size_t position, uint16_t v) { patch(position, v, 2, TMBByteOrder::BigEndian); }
    void patchU32be(std::size_t position, uint32_t v) { patch(position, v, 4, TMBByteOrder::BigEndian); }
    void patchU16le(std::size_t position, uint16_t v) { patch(position, v, 2, TMBByteOrder::LittleEndian); }
    void patchU32le(std::size_t position, uint32_t v) { patch(position, v, 4, TMBByteOrder::LittleEndian); }

    enum class LengthWidth : unsigned { Bits16 = 2, Bits32 = 4 };
    // A length field written where the block opens and filled in (in the writer's byte order)
    // with the number of bytes after it when the block closes or leaves its scope.
    class LengthBlock {
    public:
        LengthBlock(TMBByteWriter& writer, LengthWidth width);
        LengthBlock(const LengthBlock&) = delete;
        LengthBlock& operator=(const LengthBlock&) = delete;
        ~LengthBlock() { close(); }
        // Fills in the length now; false when it does not fit the field (the writer is then failed).
        bool close();

    private:
        TMBByteWriter& writer_;
        std::size_t position_;
        unsigned width_;
        bool open_ = true;
    };
    LengthBlock lengthBlock(LengthWidth width) { return LengthBlock(*this, width); }

private:
    void write(uint64_t v, unsigned width, TMBByteOrder order);
    void patch(std::size_t position, uint64_t v, unsigned width, TMBByteOrder order);

    std::vector<uint8_t> bytes_;
    TMBByteOrder order_;
    bool ok_ = true;
};
