/*
 * Checks on construction that a stretch has its replacement bytes, then copies into a read buffer
 * just the part where the two overlap.
 */
#include "TMJBdmvCommandPromiserRange.h"

#include <algorithm>
#include <cstring>

#include "TMBFailure.h"

TMJBdmvCommandPromiserRange::TMJBdmvCommandPromiserRange(TMBRange64 transportRange, uint32_t commandOffset, Data commandData)
    : byteLength_(static_cast<uint32_t>(transportRange.length)),
      transportByteOffset_(transportRange.location),
      commandByteOffset_(commandOffset),
      commandData_(std::move(commandData)) {
    static const char* operation = "initWithTransportRange:commandOffset:commandData:";
    if (transportRange.length > UINT32_MAX) TMB_FAIL("TMJBdmvCommandPromiserRange", operation, "Invalid transport range length");
    const uint64_t dataLength = commandData_ ? commandData_->size() : 0;
    // The sum is widened to 64 bits so it cannot wrap.
    if (uint64_t{commandOffset} + byteLength_ > dataLength)
        TMB_FAIL("TMJBdmvCommandPromiserRange", operation, "Invalid command set data length");
}

void TMJBdmvCommandPromiserRange::overlayBuffer(uint8_t* buffer, uint64_t offset, uint64_t length) const {
    // A stretch from 100 to 112 and a 50-byte buffer from 106 share 106 to 112: six bytes go to
    // the buffer's start, taken from six bytes into the stretch's data.
    const uint64_t first = std::max(offset, transportByteOffset_);
    const uint64_t end = std::min(offset + length, transportByteEnd());
    if (first >= end) return;
    std::memcpy(buffer + (first - offset), commandData_->data() + commandByteOffset_ + (first - transportByteOffset_), end - first);
}
