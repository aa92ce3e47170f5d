/*
 * Serves read requests by checking the range against the declared length and passing it on to the
 * read-back function.
 */
#include "TMJBurnReadBackProducer.h"

TMBRef<TMJBurnReadBackProducer> TMJBurnReadBackProducer::producerWithReadBack(uint64_t dataByteLength, ReadBack readBack) {
    return TMBRef<TMJBurnReadBackProducer>(new TMJBurnReadBackProducer(dataByteLength, std::move(readBack)));
}

TMJBurnReadBackProducer::TMJBurnReadBackProducer(uint64_t dataByteLength, ReadBack readBack)
    : TMBDataProducer(dataByteLength, TMBValue()), readBack_(std::move(readBack)) {}

bool TMJBurnReadBackProducer::produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) {
    // A refused range returns before the function runs, so readError_ stays as it was and may be
    // null after a failure.
    if (!isValidRequest(length, offset)) return false;
    return readBack_(offset, buffer, length, &readError_);
}
