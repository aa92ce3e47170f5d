/*
 * Fills a read request by walking the owner's address range fragment by fragment, asking the owner
 * at each step which producer serves the current position. The producer's own offsets are shifted
 * by dataByteOffset_ to get owner positions. Whatever lies past the owner's real end is filled
 * with zeros, so a short owner still gives a complete buffer.
 */
#include "TMBOwnerDataProducer.h"

#include <algorithm>

#include "TMBFailure.h"

TMBOwnerDataProducer::TMBOwnerDataProducer(uint64_t dataByteLength, TMBDataProductionOwnerProtocol* dataProductionOwner,
                                           uint64_t dataByteOffset, TMBValue context, const char* className)
    : TMBDataProducer(dataByteLength, std::move(context)),
      dataProductionOwner_(dataProductionOwner),
      dataByteOffset_(dataByteOffset) {
    // The class name comes in as a parameter because a virtual className() call in this
    // constructor would not reach a derived class's override.
    if (!dataProductionOwner_)
        TMB_FAIL(className, "dataProducerWithDataByteLength", "Data production owner must not be nil");
}

TMBRef<TMBOwnerDataProducer> TMBOwnerDataProducer::dataProducerWithDataByteLength(
    uint64_t dataByteLength, TMBDataProductionOwnerProtocol* dataProductionOwner, TMBValue context) {
    return dataProducerWithDataByteLength(dataByteLength, dataProductionOwner, 0, std::move(context));
}

TMBRef<TMBOwnerDataProducer> TMBOwnerDataProducer::dataProducerWithDataByteLength(
    uint64_t dataByteLength, TMBDataProductionOwnerProtocol* dataProductionOwner, uint64_t dataByteOffset, TMBValue context) {
    return TMBRef<TMBOwnerDataProducer>(new TMBOwnerDataProducer(dataByteLength, dataProductionOwner, dataByteOffset,
                                                                 std::move(context), "TMBOwnerDataProducer"));
}

TMBRef<TMBOwnerDataProducer> TMBOwnerDataProducer::dataProducerWithDataByteLength(uint64_t, TMBValue) {
    // Nothing is returned after this call, so refuseInitializer must not return.
    refuseInitializer("TMBOwnerDataProducer", "dataProducerWithDataByteLength");
}

bool TMBOwnerDataProducer::produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) {
    if (!isValidRequest(length, offset)) return false;
    // Positions are in the owner's range; the request was checked against dataByteLength, so the owner's
    // real length is the only limit left.
    uint64_t position = dataByteOffset_ + offset;
    // With dataByteOffset_ 100, a length of 50 and an owner of 120 bytes, the limit is 120: a full
    // read takes 20 bytes from the owner and ends with 30 zeros.
    uint64_t limit = std::min(dataProductionOwner_->dataByteLengthWithDataProducer(this), dataByteOffset_ + dataByteLength());
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0 && position < limit) {
        uint64_t fragmentStart = 0, fragmentLength = 0;
        TMBRef<TMBDataProducer> fragment =
            dataProductionOwner_->fragmentContainingByteOffset(position, &fragmentStart, &fragmentLength, this);
        if (!fragment) return false;
        // Subtracting the start avoids adding start and length, which could overflow. Passing this
        // check also means count is at least 1, so the loop always advances.
        if (position < fragmentStart || position - fragmentStart >= fragmentLength)
            TMB_FAIL(className(), "produceDataInBuffer", "No data producer fragment containing byte offset");
        uint64_t fragmentEnd = fragmentStart + fragmentLength;
        // Stops at the nearest of fragment end, limit and request end. With fragments 0-9 and
        // 10-29, a read of 6 bytes at position 8 takes 2 bytes, then 4.
        uint64_t count = std::min(std::min(limit, fragmentEnd) - position, length);
        // An owner that answers with this very producer marks a gap, which reads as zeros; calling
        // it would only ask the owner again.
        if (fragment.get() == this)
            zeroDataInBuffer(bytes, count);
        else if (!fragment->produceDataInBuffer(bytes, count, position - fragmentStart))
            return false;
        bytes += count;
        position += count;
        length -= count;
    }
    if (length > 0) zeroDataInBuffer(bytes, length);
    return true;
}
