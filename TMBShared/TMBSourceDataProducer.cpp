/*
 * Fills a requested byte range from a source, in chunks, and pads with zeros whatever the source
 * cannot supply.
 */
#include "TMBSourceDataProducer.h"

#include <algorithm>

#include "TMBFailure.h"

TMBSourceDataProducer::TMBSourceDataProducer(uint64_t dataByteLength, TMBDataProductionSourceProtocol* dataProductionSource,
                                             TMBValue context)
    : TMBDataProducer(dataByteLength, std::move(context)), dataProductionSource_(dataProductionSource) {
    // Checked at creation because produceDataInBuffer uses the source without testing it.
    if (!dataProductionSource_)
        TMB_FAIL("TMBSourceDataProducer", "dataProducerWithDataByteLength", "Data production source must not be nil");
}

TMBRef<TMBSourceDataProducer> TMBSourceDataProducer::dataProducerWithDataByteLength(
    uint64_t dataByteLength, TMBDataProductionSourceProtocol* dataProductionSource, TMBValue context) {
    return TMBRef<TMBSourceDataProducer>(new TMBSourceDataProducer(dataByteLength, dataProductionSource, std::move(context)));
}

TMBRef<TMBSourceDataProducer> TMBSourceDataProducer::dataProducerWithDataByteLength(uint64_t, TMBValue) {
    // Nothing is returned after this call, so refuseInitializer must not come back.
    refuseInitializer("TMBSourceDataProducer", "dataProducerWithDataByteLength");
}

bool TMBSourceDataProducer::produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) {
    if (!isValidRequest(length, offset)) return false;
    // The source's length is asked anew for each request and capped by the producer's own. With a
    // limit of 6, a request for 8 bytes at offset 4 reads 2 from the source and zeroes 6; at
    // offset 6 or beyond it is all zeros.
    uint64_t limit = std::min(dataProductionSource_->dataByteLengthWithDataProducer(this), dataByteLength());
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0 && offset < limit) {
        // The cap keeps the chunk within 32 bits, so the cast below loses nothing.
        uint64_t chunk = std::min({length, limit - offset, maximumChunkLength});
        // On failure the chunks already written stay in the buffer, so its content must not be
        // used.
        if (!dataProductionSource_->produceDataInBuffer(bytes, static_cast<uint32_t>(chunk), offset, this)) return false;
        bytes += chunk;
        offset += chunk;
        length -= chunk;
    }
    if (length > 0) zeroDataInBuffer(bytes, length);
    return true;
}
