/*
 * Answers requests for byte ranges with zeros, after checking each range against the current data
 * length. The recording callback cuts a request to that length and then calls the virtual
 * produceDataInBuffer, so a subclass that overrides it also supplies the callback's bytes.
 */
#include "TMBDataProducer.h"

#include <algorithm>
#include <cstring>

#include "TMBFailure.h"

TMBDataProducer::TMBDataProducer(uint64_t dataByteLength, TMBValue context)
    : dataByteLength_(dataByteLength), context_(std::move(context)) {}

TMBRef<TMBDataProducer> TMBDataProducer::dataProducerWithDataByteLength(uint64_t dataByteLength, TMBValue context) {
    return TMBRef<TMBDataProducer>(new TMBDataProducer(dataByteLength, std::move(context)));
}

void TMBDataProducer::refuseInitializer(const std::string& className, const std::string& operation) {
    // The macro logs the line number of this statement, so only the class and operation passed in
    // identify the refused factory.
    TMB_FAIL(className, operation, "Initializer not allowed");
}

bool TMBDataProducer::isValidRequest(uint64_t length, uint64_t offset) const {
    // The offset is tested first so that the subtraction cannot wrap, as offset + length could.
    // With 100 bytes, offset 90 admits length 10 and refuses 11.
    return length != 0 && offset <= dataByteLength_ && length <= dataByteLength_ - offset;
}

bool TMBDataProducer::produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) {
    if (!isValidRequest(length, offset)) return false;
    zeroDataInBuffer(buffer, length);
    return true;
}

void TMBDataProducer::zeroDataInBuffer(void* buffer, uint64_t length) { std::memset(buffer, 0, length); }

uint32_t TMBDataProducer::produceDataForTrack(void* buffer, uint32_t length, uint64_t address, uint32_t blockSize,
                                              uint32_t ioFlags) {
    if (length == 0 || address >= dataByteLength_) return 0;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, dataByteLength_ - address));
    return produceDataInBuffer(buffer, count, address) ? count : 0;
}
