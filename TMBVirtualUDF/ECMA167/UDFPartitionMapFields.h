#pragma once
// Partition maps of a logical volume descriptor (ECMA-167 3/10.7): type 1 names a physical
// partition; type 2 carries a partition type identifier, with the fields of UDF's metadata
// partition map (UDF 2.2.10) behind it.
#include "UDFEntityIdentifierFields.h"

struct UDFPartitionMapFields {
    static constexpr UDFNumberField<uint8_t> partitionMapType{0};
    static constexpr UDFNumberField<uint8_t> partitionMapLength{1};
    static constexpr std::size_t headerLength = 2;

    // Type 1 (3/10.7.2).
    static constexpr uint8_t type1 = 1;
    static constexpr std::size_t type1Length = 6;
    static constexpr UDFNumberField<uint16_t> type1VolumeSequenceNumber{2};
    static constexpr UDFNumberField<uint16_t> type1PartitionNumber{4};

    // Type 2 (3/10.7.3) as UDF writes it.
    static constexpr uint8_t type2 = 2;
    static constexpr std::size_t type2Length = 64;
    static constexpr UDFByteField partitionTypeIdentifier{4, UDFEntityIdentifierFields::length};
    static constexpr UDFNumberField<uint16_t> volumeSequenceNumber{36};
    static constexpr UDFNumberField<uint16_t> partitionNumber{38};
    // Metadata partition map (UDF 2.2.10).
    static constexpr UDFNumberField<uint32_t> metadataFileLocation{40};
    static constexpr UDFNumberField<uint32_t> metadataMirrorFileLocation{44};
    static constexpr UDFNumberField<uint32_t> metadataBitmapFileLocation{48};
    static constexpr UDFNumberField<uint32_t> allocationUnitSize{52};
    static constexpr UDFNumberField<uint16_t> alignmentUnitSize{56};
    static constexpr UDFNumberField<uint8_t> metadataFlags{58};

    static constexpr uint8_t duplicateMetadataFlag = 1;
};
