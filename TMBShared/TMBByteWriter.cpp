#include "TMBByteWriter.h"

#include "TMBFailure.h"

void TMBByteWriter::align(std::size_t alignment) {
    if (alignment > 1 && bytes_.size() % alignment) zeros(alignment - bytes_.size() % alignment);
}

void TMBByteWriter::writeBig(uint64_t v, unsigned width) {
    for (unsigned i = width; i-- > 0;) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TMBByteWriter::writeLittle(uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TMBByteWriter::patchBig(std::size_t position, uint64_t v, unsigned width) {
    if (position + width > bytes_.size()) TMB_FAIL("TMBByteWriter", "patch", "Patch position beyond the written bytes");
    for (unsigned i = 0; i < width; ++i) bytes_[position + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

void TMBByteWriter::patchLittle(std::size_t position, uint64_t v, unsigned width) {
    if (position + width > bytes_.size()) TMB_FAIL("TMBByteWriter", "patch", "Patch position beyond the written bytes");
    for (unsigned i = 0; i < width; ++i) bytes_[position + i] = static_cast<uint8_t>(v >> (8 * i));
}
