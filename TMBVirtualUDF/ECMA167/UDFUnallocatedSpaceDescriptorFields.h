#pragma once
// Unallocated space descriptor (ECMA-167 3/10.8): the volume space outside every partition, as a
// list of extent descriptors behind the header.
#include "UDFField.h"

struct UDFUnallocatedSpaceDescriptorFields {
    static constexpr std::size_t headerLength = 24;
    static constexpr UDFNumberField<uint32_t> volumeDescriptorSequenceNumber{16};
    static constexpr UDFNumberField<uint32_t> numberOfAllocationDescriptors{20};
};
