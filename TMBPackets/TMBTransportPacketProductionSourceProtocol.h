#pragma once
// What a TMBTransportPacketProducer asks of the object that makes its packets.
#include <cstdint>

#include "TMBRef.h"

class TMBTransportPacket;
class TMBTransportPacketProducer;

class TMBTransportPacketProductionSourceProtocol {
public:
    virtual ~TMBTransportPacketProductionSourceProtocol() = default;
    virtual uint64_t packetCountWithPacketProducer(const TMBTransportPacketProducer& producer) = 0;
    virtual TMBRef<TMBTransportPacket> packetAtIndex(uint64_t index, const TMBTransportPacketProducer& producer) = 0;
};
