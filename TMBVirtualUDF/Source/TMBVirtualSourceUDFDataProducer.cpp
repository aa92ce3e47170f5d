/*
 * Holds the producer of one extent at a time between requests for a UDF file's data, and releases
 * it when another takes its place or the file's producer is released.
 */
#include "TMBVirtualSourceUDFDataProducer.h"

#include "TMBSourceUDFFile.h"

TMBVirtualSourceUDFDataProducer::TMBVirtualSourceUDFDataProducer(TMBSourceUDFFile* file)
    : TMBOwnerDataProducer(file->byteLength(), file, 0, TMBValue(), "TMBVirtualSourceUDFDataProducer"), sourceFile_(file) {}

TMBRef<TMBVirtualSourceUDFDataProducer> TMBVirtualSourceUDFDataProducer::dataProducerWithSourceUDFFile(
    TMBSourceUDFFile* file) {
    return TMBRef<TMBVirtualSourceUDFDataProducer>(new TMBVirtualSourceUDFDataProducer(file));
}

void TMBVirtualSourceUDFDataProducer::holdExtentDataProducer(std::size_t extentIndex, TMBRef<TMBDataProducer> producer) {
    // The given producer must not be the one already held, since that one is released here.
    if (extentDataProducer_) extentDataProducer_->releaseDataProducer();
    extentIndex_ = extentIndex;
    extentDataProducer_ = std::move(producer);
}

void TMBVirtualSourceUDFDataProducer::releaseDataProducer() {
    if (extentDataProducer_) extentDataProducer_->releaseDataProducer();
    // Clearing it makes a second release harmless. extentIndex_ keeps its old value, so it means
    // something only while a producer is held.
    extentDataProducer_ = nullptr;
}
