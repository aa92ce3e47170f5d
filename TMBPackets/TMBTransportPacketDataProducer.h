#pragma once
// Passes a stream file's bytes through from its owned producer and stamps the copy permission bits
// of every source packet it delivers: 11 when the packets are to be encrypted, 00 when not.
#include <span>

#include "TMBOwningDataProducer.h"

class TMBTransportPacketDataProducer : public TMBOwningDataProducer {
public:
    // Owns `ownedDataProducer` from its byte 0, which must be the first byte of a source packet.
    static TMBRef<TMBTransportPacketDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                                 TMBRef<TMBDataProducer> ownedDataProducer,
                                                                                 bool encryption);
    // Refused ("Initializer not allowed"): the packet grid starts at the owned producer's first byte.
    static TMBRef<TMBTransportPacketDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                                 TMBRef<TMBDataProducer> ownedDataProducer,
                                                                                 uint64_t ownedByteOffset);
    static TMBRef<TMBTransportPacketDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                                 TMBRef<TMBDataProducer> ownedDataProducer);
    static TMBRef<TMBTransportPacketDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength);
    static TMBRef<TMBTransportPacketDataProducer> dataProducerWithDataByteLength(
        uint64_t dataByteLength, TMBDataProductionOwnerProtocol* dataProductionOwner, TMBValue context = {});
    static TMBRef<TMBTransportPacketDataProducer> dataProducerWithDataByteLength(
        uint64_t dataByteLength, TMBDataProductionOwnerProtocol* dataProductionOwner, uint64_t dataByteOffset,
        TMBValue context = {});

    bool arePacketsEncrypted() const { return arePacketsEncrypted_; }

    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override;

    std::string className() const override { return "TMBTransportPacketDataProducer"; }

private:
    TMBTransportPacketDataProducer(uint64_t dataByteLength, TMBRef<TMBDataProducer> ownedDataProducer, bool encryption);
    void stampCopyPermission(std::span<uint8_t> buffer, uint64_t offset) const;

    bool arePacketsEncrypted_;
};
