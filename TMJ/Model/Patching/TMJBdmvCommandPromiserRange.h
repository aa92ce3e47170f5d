#pragma once
// One stretch of stream file bytes that a command promiser overwrites: where it lies in the stream
// file, and where its new bytes begin in the replacement data it shares with the other stretches of
// the same button. Immutable once made.
#include <cstdint>
#include <memory>
#include <vector>

#include "TMBRange64.h"

class TMJBdmvCommandPromiserRange {
public:
    using Data = std::shared_ptr<const std::vector<uint8_t>>;

    // initWithTransportRange:commandOffset:commandData: a stretch longer than 32 bits ("Invalid transport
    // range length") or reaching past the data ("Invalid command set data length") is a programming error.
    TMJBdmvCommandPromiserRange(TMBRange64 transportRange, uint32_t commandOffset, Data commandData);

    uint32_t byteLength() const { return byteLength_; }
    uint64_t transportByteOffset() const { return transportByteOffset_; }
    uint64_t transportByteEnd() const { return transportByteOffset_ + byteLength_; }
    uint32_t commandByteOffset() const { return commandByteOffset_; }
    const Data& commandData() const { return commandData_; }

    // ComparePromiserRanges: by stream file position, smaller first.
    static bool precedes(const TMJBdmvCommandPromiserRange& a, const TMJBdmvCommandPromiserRange& b) {
        return a.transportByteOffset_ < b.transportByteOffset_;
    }

    // Writes the new bytes of the part of the stretch that the buffer covers; the buffer holds the
    // `length` stream file bytes from `offset`.
    void overlayBuffer(uint8_t* buffer, uint64_t offset, uint64_t length) const;

private:
    uint32_t byteLength_;
    uint64_t transportByteOffset_;
    uint32_t commandByteOffset_;
    Data commandData_;
};
