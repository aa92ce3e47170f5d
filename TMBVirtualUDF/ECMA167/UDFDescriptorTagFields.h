#pragma once
// Descriptor tag (ECMA-167 3/7.2): the 16 bytes that open every descriptor, with its identifier,
// checksum and the CRC of the bytes behind it.
#include "UDFField.h"

struct UDFDescriptorTagFields {
    static constexpr std::size_t length = 16;
    static constexpr UDFNumberField<uint16_t> tagIdentifier{0};
    static constexpr UDFNumberField<uint16_t> descriptorVersion{2};
    static constexpr UDFNumberField<uint8_t> tagChecksum{4};
    static constexpr UDFNumberField<uint8_t> reserved{5};
    static constexpr UDFNumberField<uint16_t> tagSerialNumber{6};
    static constexpr UDFNumberField<uint16_t> descriptorCRC{8};
    static constexpr UDFNumberField<uint16_t> descriptorCRCLength{10};
    static constexpr UDFNumberField<uint32_t> tagLocation{12};
    // The whole tag, as a field at the start of a descriptor.
    static constexpr UDFByteField tag{0, length};

    // Tag identifiers (ECMA-167 3/7.2.1 and 4/7.2.1).
    enum Identifier : uint16_t {
        primaryVolumeDescriptor = 1, anchorVolumeDescriptorPointer = 2, implementationUseVolumeDescriptor = 4,
        partitionDescriptor = 5, logicalVolumeDescriptor = 6, unallocatedSpaceDescriptor = 7,
        terminatingDescriptor = 8, logicalVolumeIntegrityDescriptor = 9, fileSetDescriptor = 256,
        fileIdentifierDescriptor = 257, allocationExtentDescriptor = 258, fileEntry = 261,
        extendedAttributeHeaderDescriptor = 262, extendedFileEntry = 266
    };
};
