/*
 * Edits header fields of a source packet directly in its bytes. The continuity counter shares its
 * byte with other flags, and the copy permission shares a word with the arrival time stamp, so
 * each setter preserves its neighbour.
 */
#include "TMBMutableTransportPacket.h"

#include <algorithm>

#include "TMBByteWriter.h"

namespace {
constexpr uint32_t copyPermissionShift = 30;
constexpr uint32_t arrivalTimeStampMask = 0x3FFFFFFF;
// Counted from the start of the source packet: 4 bytes of arrival header, then the fourth byte of
// the transport header.
constexpr uint32_t flagsOffset = 7;
}  // namespace

TMBRef<TMBMutableTransportPacket> TMBMutableTransportPacket::packetWithPayloadData(std::span<const uint8_t> payload,
                                                                                   bool payloadUnitStartIndicator,
                                                                                   uint32_t pid) {
    return TMBMake<TMBMutableTransportPacket>(payload, payloadUnitStartIndicator, pid);
}

void TMBMutableTransportPacket::setContinuityCounter(uint8_t continuityCounter) {
    uint8_t& flags = mutableBytes()[flagsOffset];
    // Only the low 4 bits change: 0x35 with counter 0x1A becomes 0x3A.
    flags = uint8_t((flags & 0xF0) | (continuityCounter & 0x0F));
}

void TMBMutableTransportPacket::setCopyPermission(uint8_t copyPermission) {
    writeArrivalHeader(copyPermission, arrivalTimeStamp());
}

void TMBMutableTransportPacket::setArrivalTimeStamp(uint32_t arrivalTimeStamp) {
    writeArrivalHeader(copyPermission(), arrivalTimeStamp);
}

// The 4-byte arrival header: 2 bits of copy permission, then the 30-bit arrival time stamp.
void TMBMutableTransportPacket::writeArrivalHeader(uint8_t copyPermission, uint32_t arrivalTimeStamp) {
    TMBByteWriter header;
    // Permission 1 with stamp 5 gives 0x40000005. Without the mask, a stamp above 30 bits would
    // spill into the permission.
    header.u32((uint32_t(copyPermission & 0x03) << copyPermissionShift) | (arrivalTimeStamp & arrivalTimeStampMask));
    std::ranges::copy(header.bytes(), mutableBytes().begin());
}
