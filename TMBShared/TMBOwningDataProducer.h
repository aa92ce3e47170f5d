#pragma once
// An owner producer that owns one producer and is its own owner with a single fragment, the whole owned
// producer: it delivers the owned bytes below the owned length and zeros after them.
#include "TMBOwnerDataProducer.h"

class TMBOwningDataProducer : public TMBOwnerDataProducer, public TMBDataProductionOwnerProtocol {
public:
    static TMBRef<TMBOwningDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBRef<TMBDataProducer> ownedDataProducer);
    static TMBRef<TMBOwningDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBRef<TMBDataProducer> ownedDataProducer,
                                                                        uint64_t ownedByteOffset);
    // Refused: an owning producer is its own owner and needs an owned producer.
    static TMBRef<TMBOwningDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength);
    static TMBRef<TMBOwningDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBDataProductionOwnerProtocol* dataProductionOwner,
                                                                        TMBValue context = {});
    static TMBRef<TMBOwningDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBDataProductionOwnerProtocol* dataProductionOwner,
                                                                        uint64_t dataByteOffset, TMBValue context = {});

    const TMBRef<TMBDataProducer>& ownedDataProducer() const { return ownedDataProducer_; }

    // The owner side, answering this producer only ("Wrong owner for owning data producer" otherwise).
    TMBRef<TMBDataProducer> fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                         uint64_t* fragmentByteLength, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    // Releases the owned producer, then this one.
    void releaseDataProducer() override;

    std::string className() const override { return "TMBOwningDataProducer"; }

protected:
    TMBOwningDataProducer(uint64_t dataByteLength, TMBRef<TMBDataProducer> ownedDataProducer, uint64_t ownedByteOffset,
                          const char* className);

private:
    void checkOwnerRequest(TMBDataProducer* dataProducer, const char* operation) const;

    TMBRef<TMBDataProducer> ownedDataProducer_;
};
