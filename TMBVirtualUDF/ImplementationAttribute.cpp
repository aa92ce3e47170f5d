/*
 * Reads and writes extended attributes that carry implementation use data behind a fixed header.
 * createFromRecord checks the lengths, picks the class by identifier and lets the virtual
 * readRecord fill the object; implementationAttribute turns it back into bytes. The first two
 * bytes of the implementation use hold a checksum of the header.
 */
#include "ImplementationAttribute.h"

#include <cstring>

#include "FreeSpace.h"
#include "UDFLittleEndian.h"
#include "UDFStandardIdentifiers.h"

ImplementationAttribute::ImplementationAttribute(std::string identifier, uint16_t revision)
    : udfEntity(std::move(identifier), revision) {}

// Checks no lengths itself: the record must hold the header and the stated implementation use,
// which createFromRecord makes sure of first.
void ImplementationAttribute::readRecord(std::span<const uint8_t> record) {
    attributeType = UDFGetU32(record.data());
    attributeSubtype = record[4];
    attributeLength = UDFGetU32(record.data() + 8);
    uint32_t useLength = UDFGetU32(record.data() + 12);
    udfEntity = UdfEntity::initFromUdfRecord(record.data() + 16);
    implementationUse.assign(record.begin() + headerLength, record.begin() + headerLength + useLength);
}

TMBRef<ImplementationAttribute> ImplementationAttribute::createFromRecord(std::span<const uint8_t> record) {
    if (record.size() < headerLength) return nullptr;
    uint32_t useLength = UDFGetU32(record.data() + 12);
    // Compared by subtraction, which cannot wrap after the size check above, whereas adding a
    // large length to the header could in 32 bits.
    if (useLength > record.size() - headerLength) return nullptr;
    static const std::size_t freeSpaceLength = std::strlen(UDFFreeEASpace);
    TMBRef<ImplementationAttribute> attribute;
    // The identifier text starts at 17, behind the flags byte at 16. Only the length of the
    // constant is compared, so a longer identifier with the same beginning also matches.
    if (std::memcmp(record.data() + 17, UDFFreeEASpace, freeSpaceLength) == 0)
        attribute = TMBRef<ImplementationAttribute>(new FreeSpace());
    else
        attribute = TMBRef<ImplementationAttribute>(new ImplementationAttribute());
    attribute->readRecord(record);
    return attribute;
}

std::vector<uint8_t> ImplementationAttribute::implementationAttribute() const {
    std::vector<uint8_t> record(headerLength + implementationUse.size(), 0);
    UDFPutU32(record.data(), attributeType);
    record[4] = attributeSubtype;
    // Both lengths come from the data at hand, not from attributeLength, so a changed
    // implementation use is written with matching lengths.
    UDFPutU32(record.data() + 8, static_cast<uint32_t>(record.size()));
    UDFPutU32(record.data() + 12, static_cast<uint32_t>(implementationUse.size()));
    udfEntity.udfImplementationIdentifier(record.data() + 16);
    std::copy(implementationUse.begin(), implementationUse.end(), record.begin() + headerLength);
    // Done last, because the sum needs the finished header and its place was just filled by the
    // copy. With under two bytes of implementation use there is no room and no checksum.
    if (implementationUse.size() >= 2) UDFPutU16(record.data() + headerLength, attributeHeaderCheckSum(record.data()));
    return record;
}

uint16_t attributeHeaderCheckSum(const uint8_t* record) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < ImplementationAttribute::headerLength; ++i) sum += record[i];
    return static_cast<uint16_t>(sum);
}

bool validAttributeHeaderCheckSum(std::span<const uint8_t> record) {
    if (record.size() < ImplementationAttribute::headerLength + 2) return false;
    return UDFGetU16(record.data() + ImplementationAttribute::headerLength) == attributeHeaderCheckSum(record.data());
}
