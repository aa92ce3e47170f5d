#pragma once
// Hands out the PES packets of a source one by one, for one stream PID.
#include <cstdint>
#include <string>

#include "TMBObject.h"
#include "TMBPesPacket.h"
#include "TMBPesPacketProductionSourceProtocol.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMBPesPacketProducer : public TMBObject {
public:
    // The source is not owned and must outlive the producer; the context is kept.
    static TMBRef<TMBPesPacketProducer> packetProducerWithPacketCount(
        uint64_t packetCount, TMBPesPacketProductionSourceProtocol* packetSource, uint32_t streamPid, TMBValue context);
    static TMBRef<TMBPesPacketProducer> packetProducerWithPacketCount(
        uint64_t packetCount, TMBPesPacketProductionSourceProtocol* packetSource, uint32_t streamPid);

    TMBPesPacketProducer(uint64_t packetCount, TMBPesPacketProductionSourceProtocol* packetSource, uint32_t streamPid,
                         TMBValue context);

    uint64_t packetCount() const { return packetCount_; }
    void setPacketCount(uint64_t packetCount) { packetCount_ = packetCount; }
    TMBPesPacketProductionSourceProtocol* packetSource() const { return packetSource_; }
    uint32_t streamPid() const { return streamPid_; }
    const TMBValue& context() const { return context_; }

    // None at or beyond the producer's or the source's count.
    TMBRef<TMBPesPacket> packetAtIndex(uint64_t index) const;
    void releasePacketProducer() {}

    std::string className() const override { return "TMBPesPacketProducer"; }

private:
    uint64_t packetCount_;
    TMBPesPacketProductionSourceProtocol* packetSource_;
    uint32_t streamPid_;
    TMBValue context_;
};
