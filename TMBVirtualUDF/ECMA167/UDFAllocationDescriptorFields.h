#pragma once
// Extent descriptors: the extent of volume space, extent_ad (ECMA-167 3/7.1), the recorded address
// lb_addr (4/7.1), the short and long allocation descriptors (4/14.14.1, 4/14.14.2; the long one's
// implementation use per UDF 2.3.10.1) and the allocation extent descriptor (4/14.5) that continues
// a list of allocation descriptors in another block.
#include "UDFField.h"

struct UDFExtentAddressFields {
    static constexpr std::size_t length = 8;
    static constexpr UDFNumberField<uint32_t> extentLength{0};
    static constexpr UDFNumberField<uint32_t> extentLocation{4};
};

struct UDFRecordedAddressFields {
    static constexpr std::size_t length = 6;
    static constexpr UDFNumberField<uint32_t> logicalBlockNumber{0};
    static constexpr UDFNumberField<uint16_t> partitionReferenceNumber{4};
};

struct UDFAllocationDescriptorFields {
    // Both kinds: the extent length in bits 0-29, the extent type in bits 30-31.
    static constexpr UDFNumberField<uint32_t> extentLength{0};
    static constexpr uint32_t extentLengthMask = 0x3FFFFFFF;
    static constexpr unsigned extentTypeShift = 30;

    static constexpr std::size_t shortLength = 8;
    static constexpr UDFNumberField<uint32_t> shortExtentPosition{4};

    static constexpr std::size_t longLength = 16;
    static constexpr UDFByteField longExtentLocation{4, UDFRecordedAddressFields::length};
    static constexpr UDFNumberField<uint32_t> longLogicalBlockNumber =
        longExtentLocation.at(UDFRecordedAddressFields::logicalBlockNumber);
    static constexpr UDFNumberField<uint16_t> longPartitionReferenceNumber =
        longExtentLocation.at(UDFRecordedAddressFields::partitionReferenceNumber);
    static constexpr UDFByteField longImplementationUse{10, 6};
    // UDF's use of those 6 bytes: flags, then the low 32 bits of the entry's unique ID.
    static constexpr UDFNumberField<uint16_t> longImplementationUseFlags{10};
    static constexpr UDFNumberField<uint32_t> longUniqueID{12};
};

struct UDFAllocationExtentDescriptorFields {
    static constexpr std::size_t headerLength = 24;
    static constexpr UDFNumberField<uint32_t> previousAllocationExtentLocation{16};
    static constexpr UDFNumberField<uint32_t> lengthOfAllocationDescriptors{20};
};
