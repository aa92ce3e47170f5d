/*
 * Serves a copied file's bytes by passing each read and length query on to a producer of the
 * source file, which travels as the context of the calling producer.
 */
#include "TMBVirtualUDFSourcePromiser.h"

#include "TMBFailure.h"
#include "TMBSourceDataProducer.h"

TMBValue TMBVirtualUDFSourcePromiser::dataProducerContext() {
    return sourceFile_ ? TMBValue(sourceFile_->dataProducer()) : TMBValue();
}

// Only a TMBSourceDataProducer bound to this very promiser is accepted, since its context came
// from dataProducerContext. Without a source file that context is empty, so reads return false and
// the length is 0.
TMBRef<TMBDataProducer> TMBVirtualUDFSourcePromiser::contextProducer(TMBDataProducer* dataProducer) const {
    auto* sourceProducer = dynamic_cast<TMBSourceDataProducer*>(dataProducer);
    if (!sourceProducer || sourceProducer->dataProductionSource() != this)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production source");
    return dataProducer->context().object<TMBDataProducer>();
}

bool TMBVirtualUDFSourcePromiser::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                                      TMBDataProducer* dataProducer) {
    TMBRef<TMBDataProducer> producer = contextProducer(dataProducer);
    return producer && producer->produceDataInBuffer(buffer, length, offset);
}

uint64_t TMBVirtualUDFSourcePromiser::dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) {
    TMBRef<TMBDataProducer> producer = contextProducer(dataProducer);
    return producer ? producer->dataByteLength() : 0;
}
