/*
 * Answers packet requests by index, asking the source for its count on each lookup and for the
 * packet itself when the index is below both counts. The factories funnel into one constructor,
 * with a null source and an empty context standing in for omitted arguments.
 */
#include "TMBTransportPacketProducer.h"

TMBRef<TMBTransportPacketProducer> TMBTransportPacketProducer::packetProducerWithPacketCount(
    uint64_t packetCount, TMBTransportPacketProductionSourceProtocol* packetSource, TMBValue context) {
    return TMBMake<TMBTransportPacketProducer>(packetCount, packetSource, std::move(context));
}

TMBRef<TMBTransportPacketProducer> TMBTransportPacketProducer::packetProducerWithPacketCount(
    uint64_t packetCount, TMBTransportPacketProductionSourceProtocol* packetSource) {
    return packetProducerWithPacketCount(packetCount, packetSource, TMBValue());
}

TMBRef<TMBTransportPacketProducer> TMBTransportPacketProducer::packetProducerWithPacketCount(uint64_t packetCount) {
    return packetProducerWithPacketCount(packetCount, nullptr, TMBValue());
}

TMBTransportPacketProducer::TMBTransportPacketProducer(uint64_t packetCount,
                                                       TMBTransportPacketProductionSourceProtocol* packetSource,
                                                       TMBValue context)
    : packetCount_(packetCount), packetSource_(packetSource), context_(std::move(context)) {}

TMBRef<TMBTransportPacket> TMBTransportPacketProducer::packetAtIndex(uint64_t index) const {
    if (index >= packetCount_) return nullptr;
    // The null test must come first, since the count is asked through the pointer. With a producer
    // count of 10 and a source count of 7, indexes 7 to 9 give null packets.
    if (!packetSource_ || index >= packetSource_->packetCountWithPacketProducer(*this))
        return TMBTransportPacket::nullPacket();
    return packetSource_->packetAtIndex(index, *this);
}
