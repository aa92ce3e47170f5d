/*
 * Keeps a 16-bit free space value in bytes 2 and 3 of an implementation use attribute, leaving
 * bytes 0 and 1 to the header checksum of the base class.
 */
#include "FreeSpace.h"

#include "UDFLittleEndian.h"

FreeSpace::FreeSpace(std::string identifier, uint16_t revision) : ImplementationAttribute(std::move(identifier), revision) {
    attributeID = 1;
    implementationUse.assign(4, 0);
    attributeLength = static_cast<uint32_t>(headerLength + implementationUse.size());
}

std::vector<uint8_t> FreeSpace::implementationAttribute() const {
    // The value goes into a copy, which leaves this object unchanged, before the base class
    // serializes it.
    FreeSpace copy(*this);
    if (copy.implementationUse.size() < 4) copy.implementationUse.resize(4, 0);
    UDFPutU16(copy.implementationUse.data() + 2, freeSpace);
    return copy.ImplementationAttribute::implementationAttribute();
}

void FreeSpace::readRecord(std::span<const uint8_t> record) {
    ImplementationAttribute::readRecord(record);
    if (implementationUse.size() >= 4) freeSpace = UDFGetU16(implementationUse.data() + 2);
}
