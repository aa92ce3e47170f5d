/*
 * Serves the bytes of a file held in memory to the volume's data readers. The bytes sit in a
 * shared immutable vector, so several holders can use one copy. Each read is checked for its
 * producer and its range before copying.
 */
#include "TMBVirtualUDFDataPromiser.h"

#include <cstring>

#include "TMBFailure.h"
#include "TMBSourceDataProducer.h"

TMBVirtualUDFDataPromiser::TMBVirtualUDFDataPromiser(TMBValue::Bytes fileData)
    : fileData_(std::make_shared<const TMBValue::Bytes>(std::move(fileData))) {}

// A null pointer becomes an empty vector, so the other methods can dereference fileData_
// unchecked.
TMBVirtualUDFDataPromiser::TMBVirtualUDFDataPromiser(std::shared_ptr<const TMBValue::Bytes> fileData)
    : fileData_(fileData ? std::move(fileData) : std::make_shared<const TMBValue::Bytes>()) {}

bool TMBVirtualUDFDataPromiser::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                                    TMBDataProducer* dataProducer) {
    auto* sourceProducer = dynamic_cast<TMBSourceDataProducer*>(dataProducer);
    if (!sourceProducer || sourceProducer->dataProductionSource() != this)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production source");
    // Testing offset first keeps the subtraction from wrapping: of 10 bytes, offset 8 leaves 2.
    if (offset > fileData_->size() || length > fileData_->size() - offset)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data promiser data request");
    if (length > 0) std::memcpy(buffer, fileData_->data() + offset, length);
    return true;
}

uint64_t TMBVirtualUDFDataPromiser::dataByteLengthWithDataProducer(TMBDataProducer*) { return fileData_->size(); }
