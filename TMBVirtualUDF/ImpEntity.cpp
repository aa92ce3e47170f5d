/*
 * Converts an entity identifier to and from 32 raw bytes: flags at 0, identifier at 1 to 23, OS
 * class at 24, OS identifier at 25 and implementation use from 26.
 */
#include "ImpEntity.h"

#include <algorithm>

#include "UDFStrings.h"

void ImpEntity::writeFlagsAndIdentifier(uint8_t* out) const {
    // Clears the whole record, so this must run before the suffix bytes are stored.
    std::fill(out, out + byteLength, 0);
    out[0] = flags;
    moveStringData(identifier, out + 1, 23);
}

void ImpEntity::readFlagsAndIdentifier(const uint8_t* record) {
    flags = record[0];
    identifier = stringFromImpEntity(record);
}

ImpEntity ImpEntity::initFromImpRecord(const uint8_t* record) {
    ImpEntity entity;
    entity.readFlagsAndIdentifier(record);
    entity.OSClass = record[24];
    entity.OSIdentifier = record[25];
    std::copy(record + 26, record + 32, entity.implementationUse.begin());
    return entity;
}

void ImpEntity::implementationIdentifier(uint8_t* out) const {
    writeFlagsAndIdentifier(out);
    out[24] = OSClass;
    out[25] = OSIdentifier;
    std::copy(implementationUse.begin(), implementationUse.end(), out + 26);
}
