/*
 * Positions the cursor by absolute field offset before taking the field's bytes.
 */
#include "UDFFieldReader.h"

std::span<const uint8_t> UDFFieldReader::bytes(UDFByteField field) {
    if (!reader_.seek(field.offset)) return {};
    return reader_.bytes(field.length);
}
