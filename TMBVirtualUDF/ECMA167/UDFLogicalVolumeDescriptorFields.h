#pragma once
// Logical volume descriptor (ECMA-167 3/10.6; UDF 2.2.4): block size, domain, where the file set
// descriptor lies, the integrity sequence and the partition maps (UDFPartitionMapFields) from
// partitionMaps on.
#include "UDFAllocationDescriptorFields.h"
#include "UDFCharacterSetFields.h"
#include "UDFEntityIdentifierFields.h"

struct UDFLogicalVolumeDescriptorFields {
    static constexpr UDFNumberField<uint32_t> volumeDescriptorSequenceNumber{16};
    static constexpr UDFByteField descriptorCharacterSet{20, UDFCharacterSetFields::length};
    static constexpr UDFByteField logicalVolumeIdentifier{84, 128};  // d-string
    static constexpr UDFNumberField<uint32_t> logicalBlockSize{212};
    static constexpr UDFByteField domainIdentifier{216, UDFEntityIdentifierFields::length};
    // Logical volume contents use: a long allocation descriptor of the file set descriptor (UDF 2.2.4.4).
    static constexpr UDFByteField fileSetDescriptorLocation{248, UDFAllocationDescriptorFields::longLength};
    static constexpr UDFNumberField<uint32_t> fileSetDescriptorBlock =
        fileSetDescriptorLocation.at(UDFAllocationDescriptorFields::longLogicalBlockNumber);
    static constexpr UDFNumberField<uint16_t> fileSetDescriptorPartition =
        fileSetDescriptorLocation.at(UDFAllocationDescriptorFields::longPartitionReferenceNumber);
    static constexpr UDFNumberField<uint32_t> mapTableLength{264};
    static constexpr UDFNumberField<uint32_t> numberOfPartitionMaps{268};
    static constexpr UDFByteField implementationIdentifier{272, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField implementationUse{304, 128};
    static constexpr UDFByteField integritySequenceExtent{432, UDFExtentAddressFields::length};
    static constexpr std::size_t partitionMaps = 440;
};
