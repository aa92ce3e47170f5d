#include "TMBByteReader.h"

bool TMBByteReader::seek(std::size_t position) {
    if (!ok_ || position > length_) {
        ok_ = false;
        return false;
    }
    position_ = position;
    return true;
}

bool TMBByteReader::skip(std::size_t count) { return require(count) && seek(position_ + count); }

bool TMBByteReader::require(std::size_t count) {
    if (!ok_ || count > length_ - position_) ok_ = false;
    return ok_;
}

uint64_t TMBByteReader::readBig(unsigned width) {
    if (!require(width)) return 0;
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | data_[position_ + i];
    position_ += width;
    return value;
}

uint64_t TMBByteReader::readLittle(unsigned width) {
    if (!require(width)) return 0;
    uint64_t value = 0;
    for (unsigned i = width; i-- > 0;) value = (value << 8) | data_[position_ + i];
    position_ += width;
    return value;
}

uint8_t TMBByteReader::u8() { return static_cast<uint8_t>(readBig(1)); }
uint16_t TMBByteReader::u16be() { return static_cast<uint16_t>(readBig(2)); }
uint32_t TMBByteReader::u24be() { return static_cast<uint32_t>(readBig(3)); }
uint32_t TMBByteReader::u32be() { return static_cast<uint32_t>(readBig(4)); }
uint64_t TMBByteReader::u64be() { return readBig(8); }
uint16_t TMBByteReader::u16le() { return static_cast<uint16_t>(readLittle(2)); }
uint32_t TMBByteReader::u32le() { return static_cast<uint32_t>(readLittle(4)); }
uint64_t TMBByteReader::u64le() { return readLittle(8); }

std::span<const uint8_t> TMBByteReader::bytes(std::size_t count) {
    if (!require(count)) return {};
    std::span<const uint8_t> result(data_ + position_, count);
    position_ += count;
    return result;
}

std::string TMBByteReader::string(std::size_t count) {
    std::span<const uint8_t> b = bytes(count);
    return std::string(b.begin(), b.end());
}

TMBByteReader TMBByteReader::subReader(std::size_t count) {
    std::span<const uint8_t> b = bytes(count);
    TMBByteReader sub(b.data(), b.size());
    if (!ok_) sub.fail();
    return sub;
}
