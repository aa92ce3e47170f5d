#pragma once
// A source packet that can be changed: continuity counter, copy permission, arrival time stamp and
// payload (the adaptation field is rebuilt around a new payload).
#include "TMBTransportPacket.h"

class TMBMutableTransportPacket : public TMBTransportPacket {
public:
    // Only the immutable class makes packets from raw bytes.
    static TMBRef<TMBTransportPacket> packetFromData(std::span<const uint8_t> data) = delete;

    static TMBRef<TMBMutableTransportPacket> packetWithPayloadData(std::span<const uint8_t> payload,
                                                                   bool payloadUnitStartIndicator, uint32_t pid);

    explicit TMBMutableTransportPacket(std::span<const uint8_t> bytes) : TMBTransportPacket(bytes, true) {}
    TMBMutableTransportPacket(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid)
        : TMBTransportPacket(payload, payloadUnitStartIndicator, pid, true) {}

    // Values are cut to their field widths (4, 2 and 30 bits).
    void setContinuityCounter(uint8_t continuityCounter);
    void setCopyPermission(uint8_t copyPermission);
    void setArrivalTimeStamp(uint32_t arrivalTimeStamp);
    void setPayloadData(std::span<const uint8_t> payload) { setPayload(payload, false); }

    std::string className() const override { return "TMBMutableTransportPacket"; }

private:
    void writeArrivalHeader(uint8_t copyPermission, uint32_t arrivalTimeStamp);
};
