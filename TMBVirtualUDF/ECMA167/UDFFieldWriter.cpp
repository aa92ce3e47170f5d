/*
 * Fills the gap up to each field with zeros, appends the value, and pads the tail when the
 * structure is taken.
 */
#include "UDFFieldWriter.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBFormat.h"

void UDFFieldWriter::moveTo(std::size_t offset, std::size_t length) {
    // The order test must come before the subtraction below, which is unsigned and would wrap for
    // an offset already passed.
    if (offset < writer_.size() || offset + length > length_)
        TMB_FAIL("UDFFieldWriter", "moveTo",
                 TMBFormat("Field at %lu of %lu bytes out of order or beyond a structure of %lu bytes (%lu written)",
                           offset, length, length_, writer_.size()));
    writer_.zeros(offset - writer_.size());
}

void UDFFieldWriter::bytes(UDFByteField field, std::span<const uint8_t> value) {
    if (value.size() > field.length)
        TMB_FAIL("UDFFieldWriter", "bytes", TMBFormat("Value of %lu bytes for a field of %lu", value.size(), field.length));
    moveTo(field.offset, field.length);
    writer_.append(value);
    writer_.zeros(field.length - value.size());
}

void UDFFieldWriter::copyField(std::span<uint8_t> structure, std::size_t offset, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > structure.size())
        TMB_FAIL("UDFFieldWriter", "patch",
                 TMBFormat("Field at %lu beyond a structure of %lu bytes", offset, structure.size()));
    // Only the tail from offset on is copied, so the bytes ahead of the field stay untouched: for
    // a 2-byte field at 8, the source has 10 bytes and bytes 8 and 9 are written.
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end(), structure.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::vector<uint8_t> UDFFieldWriter::take() {
    writer_.zeros(length_ - writer_.size());
    return writer_.take();
}
