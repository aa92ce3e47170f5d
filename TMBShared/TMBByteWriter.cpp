/*
 * Appends integers byte by byte in either order and overwrites bytes already written. LengthBlock
 * builds on both: it reserves a zeroed field, and close fills in the number of bytes written
 * since.
 */
#include "TMBByteWriter.h"

#include "TMBFailure.h"

void TMBByteWriter::align(std::size_t alignment) {
    if (alignment > 1 && bytes_.size() % alignment) zeros(alignment - bytes_.size() % alignment);
}

void TMBByteWriter::write(uint64_t v, unsigned width, TMBByteOrder order) {
    if (order == TMBByteOrder::BigEndian)
        for (unsigned i = width; i-- > 0;) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    else
        for (unsigned i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TMBByteWriter::patch(std::size_t position, uint64_t v, unsigned width, TMBByteOrder order) {
    if (position > bytes_.size() || width > bytes_.size() - position)
        TMB_FAIL("TMBByteWriter", "patch", "Patch position beyond the written bytes");
    // A value too wide for the field clears ok_, yet its low bytes are still written. The width
    // test avoids a 64-bit shift, which is undefined.
    if (width < 8 && v >> (8 * width)) ok_ = false;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned shift = order == TMBByteOrder::BigEndian ? 8 * (width - 1 - i) : 8 * i;
        bytes_[position + i] = static_cast<uint8_t>(v >> shift);
    }
}

TMBByteWriter::LengthBlock::LengthBlock(TMBByteWriter& writer, LengthWidth width)
    : writer_(writer), position_(writer.size()), width_(static_cast<unsigned>(width)) {
    writer_.zeros(width_);
}

bool TMBByteWriter::LengthBlock::close() {
    if (!open_) return true;
    open_ = false;
    const bool wasOk = writer_.ok_;
    // Raising ok_ for the moment lets the answer reflect this patch alone; an earlier failure is
    // put back afterwards.
    writer_.ok_ = true;
    // The length excludes its own field: a 4-byte field at 10 with 30 bytes written stores 16.
    writer_.patch(position_, writer_.size() - position_ - width_, width_, writer_.order_);
    const bool fits = writer_.ok_;
    writer_.ok_ = wasOk && fits;
    return fits;
}
