#pragma once
// Hands out the transport packets of a source one by one; indexes past the source's packets (or
// every index, without a source) give null packets up to the producer's own count.
#include <cstdint>
#include <string>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBTransportPacket.h"
#include "TMBTransportPacketProductionSourceProtocol.h"
#include "TMBValue.h"

class TMBTransportPacketProducer : public TMBObject {
public:
    // The source is not owned and must outlive the producer; the context is kept.
    static TMBRef<TMBTransportPacketProducer> packetProducerWithPacketCount(
        uint64_t packetCount, TMBTransportPacketProductionSourceProtocol* packetSource, TMBValue context);
    static TMBRef<TMBTransportPacketProducer> packetProducerWithPacketCount(
        uint64_t packetCount, TMBTransportPacketProductionSourceProtocol* packetSource);
    static TMBRef<TMBTransportPacketProducer> packetProducerWithPacketCount(uint64_t packetCount);

    TMBTransportPacketProducer(uint64_t packetCount, TMBTransportPacketProductionSourceProtocol* packetSource,
                               TMBValue context);

    uint64_t packetCount() const { return packetCount_; }
    void setPacketCount(uint64_t packetCount) { packetCount_ = packetCount; }
    TMBTransportPacketProductionSourceProtocol* packetSource() const { return packetSource_; }
    const TMBValue& context() const { return context_; }

    // None at or beyond the producer's count, a null packet at or beyond the source's count.
    TMBRef<TMBTransportPacket> packetAtIndex(uint64_t index) const;
    void releasePacketProducer() {}

    std::string className() const override { return "TMBTransportPacketProducer"; }

private:
    uint64_t packetCount_;
    TMBTransportPacketProductionSourceProtocol* packetSource_;
    TMBValue context_;
};
