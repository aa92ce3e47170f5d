#pragma once
// One allocation descriptor of a file entry: where an extent of the file's data lies (a block of a
// partition), how many bytes it holds and whether it is recorded.
#include <cstdint>

struct UDFAllocationDescriptor {
    enum ExtentType : uint8_t { recorded = 0, allocatedNotRecorded = 1, notAllocated = 2, continuation = 3 };

    uint32_t fileLocation = 0;   // logical block within the partition
    uint64_t fileLength = 0;     // bytes (the 30 low bits of the length field)
    uint16_t filePartition = 0;  // partition reference
    uint8_t extentType = recorded;  // the 2 high bits of the length field
};
