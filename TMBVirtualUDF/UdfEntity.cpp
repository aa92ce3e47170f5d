/*
 * Converts an entity identifier record to and from fields; after the flags and identifier, bytes
 * 24 to 27 hold a little-endian revision, OSClass and OSIdentifier.
 */
#include "UdfEntity.h"

#include "UDFLittleEndian.h"

UdfEntity UdfEntity::initFromUdfRecord(const uint8_t* record) {
    UdfEntity entity;
    entity.readFlagsAndIdentifier(record);
    entity.udfRevision = UDFGetU16(record + 24);
    entity.OSClass = record[26];
    entity.OSIdentifier = record[27];
    return entity;
}

void UdfEntity::udfImplementationIdentifier(uint8_t* out) const {
    writeFlagsAndIdentifier(out);
    UDFPutU16(out + 24, udfRevision);
    out[26] = OSClass;
    out[27] = OSIdentifier;
}
