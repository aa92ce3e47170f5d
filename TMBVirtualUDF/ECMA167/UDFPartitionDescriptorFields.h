/*
 * Gives the offsets and widths of the descriptor's fields, counted from its start, with the flag
 * and access values that go into two of them.
 */
#pragma once
// Partition descriptor (ECMA-167 3/10.5; UDF 2.2.14): the partition's number, contents ("+NSR03"),
// access type and the sectors it spans.
#include "UDFEntityIdentifierFields.h"

struct UDFPartitionDescriptorFields {
    static constexpr std::size_t length = 512;
    static constexpr UDFNumberField<uint32_t> volumeDescriptorSequenceNumber{16};
    static constexpr UDFNumberField<uint16_t> partitionFlags{20};
    static constexpr UDFNumberField<uint16_t> partitionNumber{22};
    static constexpr UDFByteField partitionContents{24, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField partitionContentsUse{56, 128};
    static constexpr UDFNumberField<uint32_t> accessType{184};
    // Absolute sector of the partition's block 0, which UDFPartitionMap adds to a block number:
    // with a start of 257, block 10 is sector 267.
    static constexpr UDFNumberField<uint32_t> partitionStartingLocation{188};
    static constexpr UDFNumberField<uint32_t> partitionLength{192};
    static constexpr UDFByteField implementationIdentifier{196, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField implementationUse{228, 128};

    static constexpr uint16_t allocatedFlag = 1;
    // The underlying type matches the 32-bit accessType field.
    enum AccessType : uint32_t { readOnlyAccess = 1, writeOnceAccess = 2, rewritableAccess = 3, overwritableAccess = 4 };
};
