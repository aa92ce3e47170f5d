/*
 * Serves a window of another producer that it keeps alive by reference, acting as its own data
 * production owner. The inherited produceDataInBuffer calls back into
 * dataByteLengthWithDataProducer and fragmentContainingByteOffset, which present the owned
 * producer as one single fragment. With an owned offset of 100, a length of 50 and 120 owned
 * bytes, offset 10 reads owned byte 110, and offsets from 20 on read as zeros.
 */
#include "TMBOwningDataProducer.h"

#include "TMBFailure.h"

namespace {
// Checked before the owner producer is built, so that a missing owned producer is reported as such.
TMBRef<TMBDataProducer> requireOwned(TMBRef<TMBDataProducer> ownedDataProducer, const char* className) {
    // The name is passed in because this runs during construction, when className() can't yet
    // reach a derived override.
    if (!ownedDataProducer) TMB_FAIL(className, "dataProducerWithDataByteLength", "Owned data producer must not be nil");
    return ownedDataProducer;
}
}  // namespace

// The base is built first and only stores this as its owner, without calling it; the owner methods
// work only once ownedDataProducer_ is set. The base keeps a plain pointer, so the object holds no
// counted reference to itself.
TMBOwningDataProducer::TMBOwningDataProducer(uint64_t dataByteLength, TMBRef<TMBDataProducer> ownedDataProducer,
                                             uint64_t ownedByteOffset, const char* className)
    : TMBOwnerDataProducer(dataByteLength, this, ownedByteOffset, TMBValue(), className),
      ownedDataProducer_(requireOwned(std::move(ownedDataProducer), className)) {}

TMBRef<TMBOwningDataProducer> TMBOwningDataProducer::dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                                    TMBRef<TMBDataProducer> ownedDataProducer) {
    return dataProducerWithDataByteLength(dataByteLength, std::move(ownedDataProducer), 0);
}

TMBRef<TMBOwningDataProducer> TMBOwningDataProducer::dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                                    TMBRef<TMBDataProducer> ownedDataProducer,
                                                                                    uint64_t ownedByteOffset) {
    return TMBRef<TMBOwningDataProducer>(
        new TMBOwningDataProducer(dataByteLength, std::move(ownedDataProducer), ownedByteOffset, "TMBOwningDataProducer"));
}

// Refused because there would be no producer to take bytes from.
TMBRef<TMBOwningDataProducer> TMBOwningDataProducer::dataProducerWithDataByteLength(uint64_t) {
    refuseInitializer("TMBOwningDataProducer", "dataProducerWithDataByteLength");
}

// Refused, as is the overload with an offset, because the owner is always the object itself and
// can't be chosen by the caller.
TMBRef<TMBOwningDataProducer> TMBOwningDataProducer::dataProducerWithDataByteLength(uint64_t, TMBDataProductionOwnerProtocol*,
                                                                                    TMBValue) {
    refuseInitializer("TMBOwningDataProducer", "dataProducerWithDataByteLength");
}

TMBRef<TMBOwningDataProducer> TMBOwningDataProducer::dataProducerWithDataByteLength(uint64_t, TMBDataProductionOwnerProtocol*,
                                                                                    uint64_t, TMBValue) {
    refuseInitializer("TMBOwningDataProducer", "dataProducerWithDataByteLength");
}

// The owner methods answer this object alone, since the range they describe is that of its owned
// producer; a request on behalf of another producer fails.
void TMBOwningDataProducer::checkOwnerRequest(TMBDataProducer* dataProducer, const char* operation) const {
    if (dataProducer != this) TMB_FAIL(className(), operation, "Wrong owner for owning data producer");
}

TMBRef<TMBDataProducer> TMBOwningDataProducer::fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                                            uint64_t* fragmentByteLength,
                                                                            TMBDataProducer* dataProducer) {
    checkOwnerRequest(dataProducer, "fragmentContainingByteOffset");
    uint64_t ownedLength = ownedDataProducer_->dataByteLength();
    // The inherited read loop stays below the owned length, so this stops direct callers that ask
    // for a position past the end. An empty owned producer has no valid position at all.
    if (byteOffset >= ownedLength)
        TMB_FAIL(className(), "fragmentContainingByteOffset", "Owned data producer byte offset out of range");
    *fragmentByteOffset = 0;
    *fragmentByteLength = ownedLength;
    // Starting the fragment at 0 makes owner positions and the owned producer's offsets the same
    // numbers.
    return ownedDataProducer_;
}

uint64_t TMBOwningDataProducer::dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) {
    checkOwnerRequest(dataProducer, "dataByteLengthWithDataProducer");
    // Reports the owned producer's full length, not this object's dataByteLength(); the read loop
    // needs it to know where real bytes end and zeros begin.
    return ownedDataProducer_->dataByteLength();
}

void TMBOwningDataProducer::releaseDataProducer() {
    // The owned producer is told first, then the base does its own part. The reference itself is
    // not cleared here, so ownedDataProducer_ stays set afterwards.
    ownedDataProducer_->releaseDataProducer();
    TMBOwnerDataProducer::releaseDataProducer();
}
