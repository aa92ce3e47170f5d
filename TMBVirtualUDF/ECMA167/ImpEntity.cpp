#include "ImpEntity.h"

#include <algorithm>

#include "UDFEntityIdentifierFields.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"
#include "UDFStrings.h"

namespace {
using Fields = UDFEntityIdentifierFields;
}

void ImpEntity::writeFlagsAndIdentifier(UDFFieldWriter& fields) const {
    fields.number(Fields::flags, flags);
    fields.fill(Fields::identifier, [this](uint8_t* bytes) { moveStringData(identifier, bytes, Fields::identifier.length); });
}

void ImpEntity::readFlagsAndIdentifier(const uint8_t* record) {
    flags = UDFFieldReader(std::span<const uint8_t>(record, byteLength)).number(Fields::flags);
    identifier = stringFromImpEntity(record);
}

ImpEntity ImpEntity::initFromImpRecord(const uint8_t* record) {
    UDFFieldReader fields(std::span<const uint8_t>(record, byteLength));
    ImpEntity entity;
    entity.readFlagsAndIdentifier(record);
    entity.OSClass = fields.number(Fields::implementationOSClass);
    entity.OSIdentifier = fields.number(Fields::implementationOSIdentifier);
    const std::span<const uint8_t> use = fields.bytes(Fields::implementationUse);
    std::copy(use.begin(), use.end(), entity.implementationUse.begin());
    return entity;
}

void ImpEntity::implementationIdentifier(uint8_t* out) const {
    UDFFieldWriter fields(byteLength);
    writeFlagsAndIdentifier(fields);
    fields.number(Fields::implementationOSClass, OSClass);
    fields.number(Fields::implementationOSIdentifier, OSIdentifier);
    fields.bytes(Fields::implementationUse, implementationUse);
    copyOut(fields, out);
}

void ImpEntity::copyOut(UDFFieldWriter& fields, uint8_t* out) {
    const std::vector<uint8_t> bytes = fields.take();
    std::copy(bytes.begin(), bytes.end(), out);
}
