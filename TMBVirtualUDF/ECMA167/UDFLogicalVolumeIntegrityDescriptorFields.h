#pragma once
// Logical volume integrity descriptor (ECMA-167 3/10.10; UDF 2.2.6): whether the volume is closed,
// the next unique ID, the free space and size tables of its partitions and UDF's implementation use
// (counts of files and directories, UDF revisions). The tables and the implementation use lie behind
// the fixed part, at offsets that depend on the number of partitions.
#include "UDFEntityIdentifierFields.h"
#include "UDFTimeStampFields.h"

struct UDFLogicalVolumeIntegrityDescriptorFields {
    static constexpr UDFByteField recordingDateAndTime{16, UDFTimeStampFields::length};
    static constexpr UDFNumberField<uint32_t> integrityType{28};
    static constexpr UDFByteField nextIntegrityExtent{32, 8};
    // Logical volume contents use: the next unique ID (UDF 2.2.6.3).
    static constexpr UDFNumberField<uint64_t> uniqueID{40};
    static constexpr UDFNumberField<uint32_t> numberOfPartitions{72};
    static constexpr UDFNumberField<uint32_t> lengthOfImplementationUse{76};
    static constexpr std::size_t freeSpaceTable = 80;

    static constexpr uint32_t closeIntegrity = 1;

    // The tables of `partitions` partitions: a u32 per partition each.
    static constexpr UDFNumberField<uint32_t> freeSpace(uint32_t partition) { return {freeSpaceTable + 4 * partition}; }
    static constexpr UDFNumberField<uint32_t> size(uint32_t partitions, uint32_t partition) {
        return {freeSpaceTable + 4 * partitions + 4 * partition};
    }
    static constexpr std::size_t implementationUse(uint32_t partitions) { return freeSpaceTable + 8 * partitions; }

    // UDF's implementation use (UDF 2.2.6.4), from implementationUse(partitions).
    static constexpr UDFByteField useImplementationIdentifier{0, UDFEntityIdentifierFields::length};
    static constexpr UDFNumberField<uint32_t> useNumberOfFiles{32};
    static constexpr UDFNumberField<uint32_t> useNumberOfDirectories{36};
    static constexpr UDFNumberField<uint16_t> useMinimumUDFReadRevision{40};
    static constexpr UDFNumberField<uint16_t> useMinimumUDFWriteRevision{42};
    static constexpr UDFNumberField<uint16_t> useMaximumUDFWriteRevision{44};
    static constexpr std::size_t useLength = 46;
};
