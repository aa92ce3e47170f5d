/*
 * Reads and writes implementation-use attributes: a fixed header with an entity identifier,
 * followed by a variable number of bytes. createFromRecord checks the lengths, picks the class by
 * the identifier and lets the virtual readRecord fill the object. Writing takes the opposite path
 * and derives the lengths and the checksum from the current contents.
 */
#include "ImplementationAttribute.h"

#include <cstring>

#include "FreeSpace.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"
#include "UDFStandardIdentifiers.h"

namespace {
using Fields = UDFExtendedAttributeFields;
}

ImplementationAttribute::ImplementationAttribute(std::string identifier, uint16_t revision)
    : udfEntity(std::move(identifier), revision) {}

// Relies on the length checks in createFromRecord, since the length of the use area is taken from
// the record itself. Derived classes call this first and then interpret implementationUse.
void ImplementationAttribute::readRecord(std::span<const uint8_t> record) {
    UDFFieldReader fields(record);
    attributeType = fields.number(Fields::attributeType);
    attributeSubtype = fields.number(Fields::attributeSubtype);
    attributeLength = fields.number(Fields::attributeLength);
    const uint32_t useLength = fields.number(Fields::implementationUseLength);
    udfEntity = UdfEntity::initFromUdfRecord(fields.bytes(Fields::implementationIdentifier));
    const std::span<const uint8_t> use = fields.bytes({headerLength, useLength});
    implementationUse.assign(use.begin(), use.end());
}

TMBRef<ImplementationAttribute> ImplementationAttribute::createFromRecord(std::span<const uint8_t> record) {
    // Must come before the subtraction below, which would wrap around for a record shorter than
    // the header.
    if (record.size() < headerLength) return nullptr;
    UDFFieldReader fields(record);
    const uint32_t useLength = fields.number(Fields::implementationUseLength);
    // A 52-byte record has room for 4 bytes of use behind the 48-byte header; a stated length of 5
    // is refused with a null reference. Bytes beyond the stated length are ignored.
    if (useLength > record.size() - headerLength) return nullptr;
    // The comparison covers the length of the name alone, so the padding behind it in the
    // identifier field has no influence.
    static const std::size_t freeSpaceLength = std::strlen(UDFFreeEASpace);
    const std::span<const uint8_t> identifier =
        fields.bytes(Fields::implementationIdentifier.at(UDFEntityIdentifierFields::identifier));
    TMBRef<ImplementationAttribute> attribute;
    if (std::memcmp(identifier.data(), UDFFreeEASpace, freeSpaceLength) == 0)
        attribute = TMBRef<ImplementationAttribute>(new FreeSpace());
    else
        attribute = TMBRef<ImplementationAttribute>(new ImplementationAttribute());
    // The call is virtual: a FreeSpace object also extracts its number here.
    attribute->readRecord(record);
    return attribute;
}

std::vector<uint8_t> ImplementationAttribute::implementationAttribute() const {
    // Both lengths are computed from implementationUse, and the attributeLength member is not
    // consulted. Resizing the bytes is therefore enough to change the record.
    const std::size_t length = headerLength + implementationUse.size();
    UDFFieldWriter fields(length);
    fields.number(Fields::attributeType, attributeType);
    fields.number(Fields::attributeSubtype, attributeSubtype);
    fields.number(Fields::attributeLength, static_cast<uint32_t>(length));
    fields.number(Fields::implementationUseLength, static_cast<uint32_t>(implementationUse.size()));
    fields.fill(Fields::implementationIdentifier, [this](std::span<uint8_t> entity) { udfEntity.udfImplementationIdentifier(entity); });
    fields.bytes({headerLength, implementationUse.size()}, implementationUse);
    std::vector<uint8_t> record = fields.take();
    // The checksum occupies the start of the use area and replaces whatever was stored there. It
    // is patched in last because it sums the finished header. With too few bytes of use to hold
    // it, the record is written without one.
    if (implementationUse.size() >= Fields::headerChecksum.length)
        UDFFieldWriter::patch(record, Fields::headerChecksum, attributeHeaderCheckSum(record));
    return record;
}

// Sums the header bytes alone, so neither the checksum itself nor the data behind it affects the
// result. 48 bytes of at most 255 add up to 12240, which fits into 16 bits.
uint16_t attributeHeaderCheckSum(std::span<const uint8_t> record) {
    if (record.size() < ImplementationAttribute::headerLength)
        TMB_FAIL_FUNCTION("TMBVirtualUDF", TMBFormat("Attribute record of %lu bytes", record.size()));
    unsigned sum = 0;
    for (uint8_t byte : record.first(ImplementationAttribute::headerLength)) sum += byte;
    return static_cast<uint16_t>(sum);
}

bool validAttributeHeaderCheckSum(std::span<const uint8_t> record) {
    // The checksum lies behind the header, so this test also ensures the header length that
    // attributeHeaderCheckSum demands. A record without room for a checksum counts as invalid.
    if (record.size() < Fields::headerChecksum.end()) return false;
    return UDFFieldReader(record).number(Fields::headerChecksum) == attributeHeaderCheckSum(record);
}
