#pragma once
// A producer that takes its bytes from an owner which splits its address range into fragments served by
// other producers. The owner is not owned and must outlive the producer; dataByteOffset is where this
// producer's byte 0 lies in the owner's range.
#include "TMBDataProducer.h"
#include "TMBDataProductionOwnerProtocol.h"

class TMBOwnerDataProducer : public TMBDataProducer {
public:
    static TMBRef<TMBOwnerDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                       TMBDataProductionOwnerProtocol* dataProductionOwner,
                                                                       TMBValue context = {});
    static TMBRef<TMBOwnerDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                       TMBDataProductionOwnerProtocol* dataProductionOwner,
                                                                       uint64_t dataByteOffset, TMBValue context = {});
    // Refused: an owner producer needs an owner.
    static TMBRef<TMBOwnerDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength, TMBValue context = {});

    TMBDataProductionOwnerProtocol* dataProductionOwner() const { return dataProductionOwner_; }
    uint64_t dataByteOffset() const { return dataByteOffset_; }

    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override;

    std::string className() const override { return "TMBOwnerDataProducer"; }

protected:
    TMBOwnerDataProducer(uint64_t dataByteLength, TMBDataProductionOwnerProtocol* dataProductionOwner, uint64_t dataByteOffset,
                         TMBValue context, const char* className);

private:
    TMBDataProductionOwnerProtocol* dataProductionOwner_;
    uint64_t dataByteOffset_;
};
