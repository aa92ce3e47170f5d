/*
 * Maps the fixed part of the descriptor as compile-time offsets and widths, so code that reads or
 * writes it shares one layout. Offsets count from the start of the descriptor, whose first 16
 * bytes are the descriptor tag. The block and partition of the root directory are derived from its
 * ICB field and together form an address that UDFPartitionMap::absoluteSector can resolve.
 */
#pragma once
// File set descriptor (ECMA-167 4/14.1; UDF 2.3.2): the file set's identifiers, character sets,
// recording time, domain and the ICB of its root directory.
#include "UDFAllocationDescriptorFields.h"
#include "UDFCharacterSetFields.h"
#include "UDFEntityIdentifierFields.h"
#include "UDFTimeStampFields.h"

struct UDFFileSetDescriptorFields {
    static constexpr std::size_t length = 512;
    static constexpr UDFByteField recordingDateAndTime{16, UDFTimeStampFields::length};
    static constexpr UDFNumberField<uint16_t> interchangeLevel{28};
    static constexpr UDFNumberField<uint16_t> maximumInterchangeLevel{30};
    static constexpr UDFNumberField<uint32_t> characterSetList{32};
    static constexpr UDFNumberField<uint32_t> maximumCharacterSetList{36};
    static constexpr UDFNumberField<uint32_t> fileSetNumber{40};
    static constexpr UDFNumberField<uint32_t> fileSetDescriptorNumber{44};
    static constexpr UDFByteField logicalVolumeIdentifierCharacterSet{48, UDFCharacterSetFields::length};
    // A d-string keeps its used length in the last byte and its compression ID in the first, so
    // 126 bytes are left for text: 126 narrow or 63 wide characters.
    static constexpr UDFByteField logicalVolumeIdentifier{112, 128};  // d-string
    static constexpr UDFByteField fileSetCharacterSet{240, UDFCharacterSetFields::length};
    static constexpr UDFByteField fileSetIdentifier{304, 32};  // d-string
    static constexpr UDFByteField copyrightFileIdentifier{336, 32};
    static constexpr UDFByteField abstractFileIdentifier{368, 32};
    static constexpr UDFByteField rootDirectoryICB{400, UDFAllocationDescriptorFields::longLength};
    // Taken relative to rootDirectoryICB, so it follows if that field's offset changes. The block
    // counts within the partition named beside it and is not an absolute sector.
    static constexpr UDFNumberField<uint32_t> rootDirectoryBlock =
        rootDirectoryICB.at(UDFAllocationDescriptorFields::longLogicalBlockNumber);
    static constexpr UDFNumberField<uint16_t> rootDirectoryPartition =
        rootDirectoryICB.at(UDFAllocationDescriptorFields::longPartitionReferenceNumber);
    static constexpr UDFByteField domainIdentifier{416, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField nextExtent{448, UDFAllocationDescriptorFields::longLength};
    static constexpr UDFByteField systemStreamDirectoryICB{464, UDFAllocationDescriptorFields::longLength};
};
