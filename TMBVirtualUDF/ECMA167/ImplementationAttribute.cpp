#include "ImplementationAttribute.h"

#include <cstring>

#include "FreeSpace.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"
#include "UDFStandardIdentifiers.h"

namespace {
using Fields = UDFExtendedAttributeFields;
}

ImplementationAttribute::ImplementationAttribute(std::string identifier, uint16_t revision)
    : udfEntity(std::move(identifier), revision) {}

void ImplementationAttribute::readRecord(std::span<const uint8_t> record) {
    UDFFieldReader fields(record);
    attributeType = fields.number(Fields::attributeType);
    attributeSubtype = fields.number(Fields::attributeSubtype);
    attributeLength = fields.number(Fields::attributeLength);
    const uint32_t useLength = fields.number(Fields::implementationUseLength);
    udfEntity = UdfEntity::initFromUdfRecord(fields.bytes(Fields::implementationIdentifier).data());
    const std::span<const uint8_t> use = fields.bytes({headerLength, useLength});
    implementationUse.assign(use.begin(), use.end());
}

TMBRef<ImplementationAttribute> ImplementationAttribute::createFromRecord(std::span<const uint8_t> record) {
    if (record.size() < headerLength) return nullptr;
    UDFFieldReader fields(record);
    const uint32_t useLength = fields.number(Fields::implementationUseLength);
    if (useLength > record.size() - headerLength) return nullptr;
    static const std::size_t freeSpaceLength = std::strlen(UDFFreeEASpace);
    const std::span<const uint8_t> identifier =
        fields.bytes(Fields::implementationIdentifier.at(UDFEntityIdentifierFields::identifier));
    TMBRef<ImplementationAttribute> attribute;
    if (std::memcmp(identifier.data(), UDFFreeEASpace, freeSpaceLength) == 0)
        attribute = TMBRef<ImplementationAttribute>(new FreeSpace());
    else
        attribute = TMBRef<ImplementationAttribute>(new ImplementationAttribute());
    attribute->readRecord(record);
    return attribute;
}

std::vector<uint8_t> ImplementationAttribute::implementationAttribute() const {
    const std::size_t length = headerLength + implementationUse.size();
    UDFFieldWriter fields(length);
    fields.number(Fields::attributeType, attributeType);
    fields.number(Fields::attributeSubtype, attributeSubtype);
    fields.number(Fields::attributeLength, static_cast<uint32_t>(length));
    fields.number(Fields::implementationUseLength, static_cast<uint32_t>(implementationUse.size()));
    fields.fill(Fields::implementationIdentifier, [this](uint8_t* entity) { udfEntity.udfImplementationIdentifier(entity); });
    fields.bytes({headerLength, implementationUse.size()}, implementationUse);
    std::vector<uint8_t> record = fields.take();
    if (implementationUse.size() >= Fields::headerChecksum.length)
        UDFFieldWriter::patch(record, Fields::headerChecksum, attributeHeaderCheckSum(record.data()));
    return record;
}

uint16_t attributeHeaderCheckSum(const uint8_t* record) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < ImplementationAttribute::headerLength; ++i) sum += record[i];
    return static_cast<uint16_t>(sum);
}

bool validAttributeHeaderCheckSum(std::span<const uint8_t> record) {
    if (record.size() < Fields::headerChecksum.end()) return false;
    return UDFFieldReader(record).number(Fields::headerChecksum) == attributeHeaderCheckSum(record.data());
}
