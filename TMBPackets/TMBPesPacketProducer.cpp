/*
 * Passes each request for a PES packet on to the source, together with the producer itself, so
 * that the source can read the stream PID and the context from it.
 */
#include "TMBPesPacketProducer.h"

TMBRef<TMBPesPacketProducer> TMBPesPacketProducer::packetProducerWithPacketCount(
    uint64_t packetCount, TMBPesPacketProductionSourceProtocol* packetSource, uint32_t streamPid, TMBValue context) {
    return TMBMake<TMBPesPacketProducer>(packetCount, packetSource, streamPid, std::move(context));
}

TMBRef<TMBPesPacketProducer> TMBPesPacketProducer::packetProducerWithPacketCount(
    uint64_t packetCount, TMBPesPacketProductionSourceProtocol* packetSource, uint32_t streamPid) {
    return packetProducerWithPacketCount(packetCount, packetSource, streamPid, TMBValue());
}

TMBPesPacketProducer::TMBPesPacketProducer(uint64_t packetCount, TMBPesPacketProductionSourceProtocol* packetSource,
                                           uint32_t streamPid, TMBValue context)
    : packetCount_(packetCount), packetSource_(packetSource), streamPid_(streamPid), context_(std::move(context)) {}

TMBRef<TMBPesPacket> TMBPesPacketProducer::packetAtIndex(uint64_t index) const {
    // Both counts are needed because setPacketCount can raise the producer's above the source's.
    // The null test must stand before the call to the source.
    if (index >= packetCount_ || !packetSource_ || index >= packetSource_->packetCountWithPacketProducer(*this))
        return nullptr;
    return packetSource_->packetAtIndex(index, *this);
}
