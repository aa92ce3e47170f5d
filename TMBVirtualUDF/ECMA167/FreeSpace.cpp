/*
 * Adds a free space number to the implementation-use attribute. The base class handles the header
 * and the raw bytes, and this class keeps its number in step with those bytes when reading and
 * writing.
 */
#include "FreeSpace.h"

#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"

namespace {
using Fields = UDFExtendedAttributeFields;
// The free space as a field of the implementation use, behind the header checksum.
constexpr UDFNumberField<uint16_t> freeSpaceInUse{Fields::freeSpace.offset - Fields::implementationUseHeaderLength};
}

FreeSpace::FreeSpace(std::string identifier, uint16_t revision) : ImplementationAttribute(std::move(identifier), revision) {
    attributeID = 1;
    // Four bytes behind a 48-byte header give the length of 52.
    implementationUse.assign(freeSpaceInUse.end(), 0);
    attributeLength = static_cast<uint32_t>(headerLength + implementationUse.size());
}

std::vector<uint8_t> FreeSpace::implementationAttribute() const {
    // Works on a copy because the method is const: the member bytes may lag behind freeSpace until
    // they are patched here. The base method then adds the header and checksum.
    FreeSpace copy(*this);
    if (copy.implementationUse.size() < freeSpaceInUse.end()) copy.implementationUse.resize(freeSpaceInUse.end(), 0);
    UDFFieldWriter::patch(copy.implementationUse, freeSpaceInUse, freeSpace);
    return copy.ImplementationAttribute::implementationAttribute();
}

void FreeSpace::readRecord(std::span<const uint8_t> record) {
    ImplementationAttribute::readRecord(record);
    // A record too short for the number leaves freeSpace unchanged.
    if (implementationUse.size() >= freeSpaceInUse.end()) freeSpace = UDFFieldReader(implementationUse).number(freeSpaceInUse);
}
