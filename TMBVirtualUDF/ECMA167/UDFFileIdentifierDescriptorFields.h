#pragma once
// File identifier descriptor (ECMA-167 4/14.4; UDF 2.3.4): one entry of a directory, with its
// characteristics, the ICB of the entry it names, implementation use and the name, padded to a
// multiple of 4 bytes.
#include "UDFAllocationDescriptorFields.h"

struct UDFFileIdentifierDescriptorFields {
    static constexpr UDFNumberField<uint16_t> fileVersionNumber{16};
    static constexpr UDFNumberField<uint8_t> fileCharacteristics{18};
    static constexpr UDFNumberField<uint8_t> lengthOfFileIdentifier{19};
    static constexpr UDFByteField ICB{20, UDFAllocationDescriptorFields::longLength};
    static constexpr UDFNumberField<uint32_t> ICBExtentLength = ICB.at(UDFAllocationDescriptorFields::extentLength);
    static constexpr UDFNumberField<uint32_t> ICBBlock = ICB.at(UDFAllocationDescriptorFields::longLogicalBlockNumber);
    static constexpr UDFNumberField<uint16_t> ICBPartition =
        ICB.at(UDFAllocationDescriptorFields::longPartitionReferenceNumber);
    static constexpr UDFNumberField<uint32_t> ICBUniqueID = ICB.at(UDFAllocationDescriptorFields::longUniqueID);
    static constexpr UDFNumberField<uint16_t> lengthOfImplementationUse{36};
    // Implementation use, then the file identifier, from here.
    static constexpr std::size_t headerLength = 38;

    // File characteristics (4/14.4.3).
    static constexpr uint8_t hiddenCharacteristic = 0x01, directoryCharacteristic = 0x02, deletedCharacteristic = 0x04,
                             parentCharacteristic = 0x08;

    // The length of a descriptor with those lengths of implementation use and identifier.
    static constexpr std::size_t paddedLength(std::size_t implementationUseLength, std::size_t identifierLength) {
        return (headerLength + implementationUseLength + identifierLength + 3) / 4 * 4;
    }
};
