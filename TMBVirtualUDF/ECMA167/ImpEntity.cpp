/*
 * Converts an entity identifier between its fields and its fixed 32-byte record. Reading and
 * writing both handle flags and identifier through a shared pair of helpers and then add the
 * suffix fields themselves. Records are built completely in a writer before they reach the
 * caller's buffer.
 */
#include "ImpEntity.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "UDFEntityIdentifierFields.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"
#include "UDFStrings.h"

namespace {
using Fields = UDFEntityIdentifierFields;
}

// Fills just the part in front of the suffix; the caller writes the remaining fields into the same
// writer.
void ImpEntity::writeFlagsAndIdentifier(UDFFieldWriter& fields) const {
    fields.number(Fields::flags, flags);
    fields.fill(Fields::identifier, [this](std::span<uint8_t> bytes) { moveStringData(identifier, bytes); });
}

void ImpEntity::readFlagsAndIdentifier(std::span<const uint8_t> record) {
    flags = UDFFieldReader(record).number(Fields::flags);
    identifier = stringFromImpEntity(record);
}

ImpEntity ImpEntity::initFromImpRecord(std::span<const uint8_t> record) {
    UDFFieldReader fields(record);
    ImpEntity entity;
    entity.readFlagsAndIdentifier(record);
    entity.OSClass = fields.number(Fields::implementationOSClass);
    entity.OSIdentifier = fields.number(Fields::implementationOSIdentifier);
    const std::span<const uint8_t> use = fields.bytes(Fields::implementationUse);
    // The array starts as zeros and has six bytes, so the field read here must not be longer than
    // that.
    std::copy(use.begin(), use.end(), entity.implementationUse.begin());
    return entity;
}

void ImpEntity::implementationIdentifier(std::span<uint8_t> out) const {
    // The writer has the full record length from the start, so its size does not depend on the
    // contents.
    UDFFieldWriter fields(byteLength);
    writeFlagsAndIdentifier(fields);
    fields.number(Fields::implementationOSClass, OSClass);
    fields.number(Fields::implementationOSIdentifier, OSIdentifier);
    fields.bytes(Fields::implementationUse, implementationUse);
    copyOut(fields, out);
}

void ImpEntity::copyOut(UDFFieldWriter& fields, std::span<uint8_t> out) {
    const std::vector<uint8_t> bytes = fields.take();
    // The size is checked before copying, so a short buffer is not partly filled. In a longer one,
    // the bytes behind the identifier keep their values.
    if (out.size() < bytes.size())
        TMB_FAIL("ImpEntity", "copyOut", TMBFormat("Buffer of %lu bytes for a %lu-byte entity identifier", out.size(), bytes.size()));
    std::ranges::copy(bytes, out.begin());
}
