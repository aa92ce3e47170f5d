#pragma once
// What a TMBPesPacketProducer asks of the object that makes its PES packets.
#include <cstdint>

#include "TMBRef.h"

class TMBPesPacket;
class TMBPesPacketProducer;

class TMBPesPacketProductionSourceProtocol {
public:
    virtual ~TMBPesPacketProductionSourceProtocol() = default;
    virtual uint64_t packetCountWithPacketProducer(const TMBPesPacketProducer& producer) = 0;
    virtual TMBRef<TMBPesPacket> packetAtIndex(uint64_t index, const TMBPesPacketProducer& producer) = 0;
};
