#pragma once
// Growing buffer for writing big- and little-endian fields, with back-patching of lengths and
// counts that are known only after their contents are written.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TMBByteWriter {
public:
    std::size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16be(uint16_t v) { writeBig(v, 2); }
    void u24be(uint32_t v) { writeBig(v, 3); }
    void u32be(uint32_t v) { writeBig(v, 4); }
    void u64be(uint64_t v) { writeBig(v, 8); }
    void u16le(uint16_t v) { writeLittle(v, 2); }
    void u32le(uint32_t v) { writeLittle(v, 4); }
    void u64le(uint64_t v) { writeLittle(v, 8); }
    void append(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Pads with zeros up to a multiple of alignment.
    void align(std::size_t alignment);

    // Overwrites an earlier field (the position must lie within what is written).
    void patchU16be(std::size_t position, uint16_t v) { patchBig(position, v, 2); }
    void patchU32be(std::size_t position, uint32_t v) { patchBig(position, v, 4); }
    void patchU16le(std::size_t position, uint16_t v) { patchLittle(position, v, 2); }
    void patchU32le(std::size_t position, uint32_t v) { patchLittle(position, v, 4); }

private:
    void writeBig(uint64_t v, unsigned width);
    void writeLittle(uint64_t v, unsigned width);
    void patchBig(std::size_t position, uint64_t v, unsigned width);
    void patchLittle(std::size_t position, uint64_t v, unsigned width);

    std::vector<uint8_t> bytes_;
};
