/*
 * Serves amble bytes from a producer that already holds them all; the node itself only checks that
 * the producer belongs to it and copies the requested range.
 */
#include "TMBVirtualUDFVolumeAmble.h"

#include <cstring>

#include "TMBFailure.h"
#include "TMBVirtualUDFAmbleDataProducer.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumeAmble)

TMBRef<TMBDataProducer> TMBVirtualUDFVolumeAmble::makeAmbleProducer(bool isPreamble) {
    TMBRef<TMBVirtualUDFVolume> owner = volume();
    if (!owner || owner->hasDisasterError()) return nullptr;
    return TMBVirtualUDFAmbleDataProducer::ambleDataProducer(this, owner.get(), isPreamble);
}

bool TMBVirtualUDFVolumeAmble::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                                   TMBDataProducer* dataProducer) {
    auto* producer = dynamic_cast<TMBVirtualUDFAmbleDataProducer*>(dataProducer);
    TMBRef<TMBVirtualUDFVolume> owner = volume();
    // A producer from an earlier arrangement is refused, because its bytes describe sector
    // positions that may no longer hold.
    if (!producer || producer->ambleNode() != this || !owner ||
        producer->arrangementGeneration() != owner->arrangementGeneration())
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production fragment");
    const auto& data = producer->ambleData();
    // Testing the offset first keeps the subtraction from wrapping: with 4096 bytes held, offset
    // 2048 and length 4096 fail since only 2048 remain.
    if (offset > data.size() || length > data.size() - offset)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production fragment");
    std::memcpy(buffer, data.data() + offset, length);
    return true;
}

// A producer of another kind yields length 0 here, not a failure.
uint64_t TMBVirtualUDFVolumeAmble::dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) {
    auto* producer = dynamic_cast<TMBVirtualUDFAmbleDataProducer*>(dataProducer);
    return producer ? producer->ambleData().size() : 0;
}
