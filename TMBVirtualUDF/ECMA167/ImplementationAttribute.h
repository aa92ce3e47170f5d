#pragma once
// One implementation-use extended attribute (ECMA-167 4/14.10.8): a 48-byte header with a UDF
// entity identifier, followed by implementation-use bytes whose first two hold the header checksum.
#include <cstdint>
#include <span>
#include <vector>

#include "TMBObject.h"
#include "TMBRef.h"
#include "UDFExtendedAttributeFields.h"
#include "UdfEntity.h"

class ImplementationAttribute : public TMBObject {
public:
    static constexpr std::size_t headerLength = UDFExtendedAttributeFields::implementationUseHeaderLength;
    static constexpr uint32_t implementationUseType = UDFExtendedAttributeFields::implementationUseType;

    // initFromIdentifier:revision: type 2048, subtype 1, attribute length 48, no implementation use.
    ImplementationAttribute(std::string identifier, uint16_t revision);
    // A FreeSpace for a "*UDF FreeEASpace" record, else a plain attribute; none for a record shorter
    // than its header or its implementation-use length.
    static TMBRef<ImplementationAttribute> createFromRecord(std::span<const uint8_t> record);

    // The whole record, header checksum included.
    virtual std::vector<uint8_t> implementationAttribute() const;

    std::string className() const override { return "ImplementationAttribute"; }

    uint32_t attributeType = implementationUseType;
    uint8_t attributeSubtype = 1;
    uint32_t attributeLength = headerLength;
    uint8_t attributeID = 0;
    UdfEntity udfEntity;
    std::vector<uint8_t> implementationUse;

protected:
    ImplementationAttribute() = default;
    // initFromRecord: reads the header and implementation use of a record already checked in size.
    virtual void readRecord(std::span<const uint8_t> record);
};

// Sum of the first 48 bytes of an attribute record as an unsigned 16-bit value (UDF 3.3.4.5); a
// record under 48 bytes is a programming error.
uint16_t attributeHeaderCheckSum(std::span<const uint8_t> record);
// True when the record holds at least 50 bytes and its u16 at offset 48 is the header checksum.
bool validAttributeHeaderCheckSum(std::span<const uint8_t> record);
