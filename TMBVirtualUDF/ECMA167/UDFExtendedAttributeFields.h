#pragma once
// Extended attributes of a file entry: the extended attribute header descriptor (ECMA-167 4/14.10.1),
// the header every attribute record starts with (4/14.10.2) and the implementation use extended
// attribute (4/14.10.8; UDF 3.3.4) whose header checksum UDF keeps in the first two bytes of its
// implementation use.
#include "UDFEntityIdentifierFields.h"

struct UDFExtendedAttributeHeaderFields {
    static constexpr std::size_t length = 24;
    static constexpr UDFNumberField<uint32_t> implementationAttributesLocation{16};
    static constexpr UDFNumberField<uint32_t> applicationAttributesLocation{20};
};

struct UDFExtendedAttributeFields {
    static constexpr UDFNumberField<uint32_t> attributeType{0};
    static constexpr UDFNumberField<uint8_t> attributeSubtype{4};
    static constexpr UDFNumberField<uint32_t> attributeLength{8};
    static constexpr std::size_t recordHeaderLength = 12;

    // Implementation use extended attribute.
    static constexpr uint32_t implementationUseType = 2048;
    static constexpr UDFNumberField<uint32_t> implementationUseLength{12};
    static constexpr UDFByteField implementationIdentifier{16, UDFEntityIdentifierFields::length};
    static constexpr std::size_t implementationUseHeaderLength = 48;
    static constexpr UDFNumberField<uint16_t> headerChecksum{48};
    // "*UDF FreeEASpace": the free space behind the checksum (UDF 3.3.4.5.1.1).
    static constexpr UDFNumberField<uint16_t> freeSpace{50};
};
