#pragma once
// Virtual allocation table of a write-once medium (UDF 2.2.11): the data of a file of type 248,
// a header whose first field gives its own length, then a u32 physical block per virtual block.
#include "UDFField.h"

struct UDFVirtualAllocationTableFields {
    static constexpr UDFNumberField<uint16_t> lengthOfHeader{0};
    static constexpr UDFNumberField<uint16_t> lengthOfImplementationUse{2};
    static constexpr UDFByteField logicalVolumeIdentifier{4, 128};
    static constexpr UDFNumberField<uint32_t> previousVATICBLocation{132};
    static constexpr UDFNumberField<uint32_t> numberOfFiles{136};
    static constexpr UDFNumberField<uint32_t> numberOfDirectories{140};
    static constexpr UDFNumberField<uint16_t> minimumUDFReadRevision{144};
    static constexpr UDFNumberField<uint16_t> minimumUDFWriteRevision{146};
    static constexpr UDFNumberField<uint16_t> maximumUDFWriteRevision{148};
    // The header without implementation use; the table starts at lengthOfHeader.
    static constexpr std::size_t minimumHeaderLength = 152;
    static constexpr std::size_t entryLength = 4;
};
