/*
 * Every field read goes through require, which either proves the bytes are there or records a
 * failure, and the position moves only on success. Readers split off by subReader share one
 * failure record but keep their own ok state, so a failure inside a sub-reader shows in the
 * parent's failureOffset without failing the parent.
 */
#include "TMBByteReader.h"

std::optional<std::size_t> TMBByteReader::failureOffset() const {
    return firstFailure_ ? *firstFailure_ : std::nullopt;
}

void TMBByteReader::failAt(std::size_t position) {
    if (!firstFailure_) firstFailure_ = std::make_shared<std::optional<std::size_t>>();
    // Only the first failure is stored; later ones still clear ok_.
    if (!*firstFailure_) *firstFailure_ = base_ + position;
    ok_ = false;
}

bool TMBByteReader::seek(std::size_t position) {
    if (!ok_ || position > bytes_.size()) {
        failAt(ok_ ? position : position_);
        return false;
    }
    position_ = position;
    return true;
}

bool TMBByteReader::skip(std::size_t count) { return require(count) && seek(position_ + count); }

bool TMBByteReader::require(std::size_t count) {
    // Comparing against the remaining bytes avoids the overflow that position_ + count could have;
    // the subtraction cannot wrap because position_ never passes the end.
    if (!ok_ || count > bytes_.size() - position_) failAt(position_);
    return ok_;
}

uint64_t TMBByteReader::read(unsigned width, TMBByteOrder order) {
    if (!require(width)) return 0;
    uint64_t value = 0;
    if (order == TMBByteOrder::BigEndian)
        for (unsigned i = 0; i < width; ++i) value = (value << 8) | bytes_[position_ + i];
    else
        for (unsigned i = width; i-- > 0;) value = (value << 8) | bytes_[position_ + i];
    position_ += width;
    return value;
}

uint8_t TMBByteReader::u8() { return static_cast<uint8_t>(read(1, order_)); }

std::span<const uint8_t> TMBByteReader::peek(std::size_t count) {
    if (!require(count)) return {};
    return bytes_.subspan(position_, count);
}

std::span<const uint8_t> TMBByteReader::bytes(std::size_t count) {
    std::span<const uint8_t> result = peek(count);
    if (ok_) position_ += count;
    return result;
}

std::string TMBByteReader::string(std::size_t count) {
    std::span<const uint8_t> b = bytes(count);
    return std::string(b.begin(), b.end());
}

TMBByteReader TMBByteReader::subReader(std::size_t count) {
    // The record must exist before the copy below, or parent and sub-reader would each create
    // their own.
    if (!firstFailure_) firstFailure_ = std::make_shared<std::optional<std::size_t>>();
    // Taken before bytes() advances the position. For a sub-reader started at offset 10, a failure
    // at its position 4 is reported as 14.
    const std::size_t start = offset();
    TMBByteReader sub(bytes(count), order_);
    sub.base_ = start;
    sub.firstFailure_ = firstFailure_;
    if (!ok_) sub.ok_ = false;
    return sub;
}
