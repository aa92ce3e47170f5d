/*
 * Converts an entity identifier with a UDF suffix to and from its record; the flags and identifier
 * go through helpers inherited from ImpEntity, the suffix through the field table.
 */
#include "UdfEntity.h"

#include "UDFEntityIdentifierFields.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"

namespace {
using Fields = UDFEntityIdentifierFields;
}

UdfEntity UdfEntity::initFromUdfRecord(std::span<const uint8_t> record) {
    UDFFieldReader fields(record);
    UdfEntity entity;
    entity.readFlagsAndIdentifier(record);
    entity.udfRevision = fields.number(Fields::udfRevision);
    entity.OSClass = fields.number(Fields::udfOSClass);
    entity.OSIdentifier = fields.number(Fields::udfOSIdentifier);
    return entity;
}

void UdfEntity::udfImplementationIdentifier(std::span<uint8_t> out) const {
    // The record is put together in a separate writer, so out is touched only by the final
    // copyOut.
    UDFFieldWriter fields(byteLength);
    writeFlagsAndIdentifier(fields);
    fields.number(Fields::udfRevision, udfRevision);
    fields.number(Fields::udfOSClass, OSClass);
    fields.number(Fields::udfOSIdentifier, OSIdentifier);
    copyOut(fields, out);
}
