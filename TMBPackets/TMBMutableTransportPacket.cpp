#include "TMBMutableTransportPacket.h"

TMBRef<TMBMutableTransportPacket> TMBMutableTransportPacket::packetWithPayloadBytes(const uint8_t* payload,
                                                                                    uint32_t payloadByteLength,
                                                                                    bool payloadUnitStartIndicator,
                                                                                    uint32_t pid) {
    return packetWithPayloadData({payload, payload ? payloadByteLength : 0}, payloadUnitStartIndicator, pid);
}

TMBRef<TMBMutableTransportPacket> TMBMutableTransportPacket::packetWithPayloadData(std::span<const uint8_t> payload,
                                                                                   bool payloadUnitStartIndicator,
                                                                                   uint32_t pid) {
    return TMBMake<TMBMutableTransportPacket>(payload, payloadUnitStartIndicator, pid);
}

void TMBMutableTransportPacket::setContinuityCounter(uint8_t continuityCounter) {
    uint8_t* bytes = mutableBytes();
    bytes[7] = uint8_t((bytes[7] & 0xF0) | (continuityCounter & 0x0F));
}

void TMBMutableTransportPacket::setCopyPermission(uint8_t copyPermission) {
    uint8_t* bytes = mutableBytes();
    bytes[0] = uint8_t((bytes[0] & 0x3F) | ((copyPermission & 0x03) << 6));
}

void TMBMutableTransportPacket::setArrivalTimeStamp(uint32_t arrivalTimeStamp) {
    uint8_t* bytes = mutableBytes();
    bytes[0] = uint8_t((bytes[0] & 0xC0) | ((arrivalTimeStamp >> 24) & 0x3F));
    bytes[1] = uint8_t(arrivalTimeStamp >> 16);
    bytes[2] = uint8_t(arrivalTimeStamp >> 8);
    bytes[3] = uint8_t(arrivalTimeStamp);
}
