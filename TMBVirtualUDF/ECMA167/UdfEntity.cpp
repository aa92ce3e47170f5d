#include "UdfEntity.h"

#include "UDFEntityIdentifierFields.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"

namespace {
using Fields = UDFEntityIdentifierFields;
}

UdfEntity UdfEntity::initFromUdfRecord(const uint8_t* record) {
    UDFFieldReader fields(std::span<const uint8_t>(record, byteLength));
    UdfEntity entity;
    entity.readFlagsAndIdentifier(record);
    entity.udfRevision = fields.number(Fields::udfRevision);
    entity.OSClass = fields.number(Fields::udfOSClass);
    entity.OSIdentifier = fields.number(Fields::udfOSIdentifier);
    return entity;
}

void UdfEntity::udfImplementationIdentifier(uint8_t* out) const {
    UDFFieldWriter fields(byteLength);
    writeFlagsAndIdentifier(fields);
    fields.number(Fields::udfRevision, udfRevision);
    fields.number(Fields::udfOSClass, OSClass);
    fields.number(Fields::udfOSIdentifier, OSIdentifier);
    copyOut(fields, out);
}
