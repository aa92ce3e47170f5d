/*
 * Serves a file's data from a byte buffer in memory and registers a coder that archives and
 * restores that buffer. A producer asks for a range through produceDataInBuffer, which checks that
 * the producer belongs to this promiser and that the range fits before copying.
 */
#include "TMBVirtualUDFDataPromiser.h"

#include <cstring>

#include "TMBFailure.h"
#include "TMBSourceDataProducer.h"
#include "TMBTransactionValueCoding.h"

namespace {

// Archived as {"fileData": bytes}; anything else in an archive is refused.
[[maybe_unused]] const bool registeredForArchiving = [] {
    // Registration runs during static initialization, as the initializer of an otherwise unused
    // constant.
    TMBTransactionValueCoding::registerObjectCoder(
        "TMBVirtualUDFDataPromiser",
        [](const TMBObject& object) {
            const auto& promiser = static_cast<const TMBVirtualUDFDataPromiser&>(object);
            TMBValue archived = TMBValue::Dictionary{};
            archived.set(TMBVirtualUDFDataPromiser::fileDataKey, TMBValue(promiser.fileData()));
            return archived;
        },
        [](const TMBValue& archived) -> TMBRef<TMBObject> {
            if (archived.type() != TMBValue::Type::Dictionary) return nullptr;
            const TMBValue& data = archived[TMBVirtualUDFDataPromiser::fileDataKey];
            if (data.type() != TMBValue::Type::Data) return nullptr;
            return TMBMake<TMBVirtualUDFDataPromiser>(data.sharedData());
        });
    return true;
}();

}  // namespace

TMBVirtualUDFDataPromiser::TMBVirtualUDFDataPromiser(TMBValue::Bytes fileData)
    : fileData_(std::make_shared<const TMBValue::Bytes>(std::move(fileData))) {}

// A null pointer becomes an empty buffer, so the other methods can dereference fileData_ without a
// test.
TMBVirtualUDFDataPromiser::TMBVirtualUDFDataPromiser(std::shared_ptr<const TMBValue::Bytes> fileData)
    : fileData_(fileData ? std::move(fileData) : std::make_shared<const TMBValue::Bytes>()) {}

bool TMBVirtualUDFDataPromiser::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                                    TMBDataProducer* dataProducer) {
    auto* sourceProducer = dynamic_cast<TMBSourceDataProducer*>(dataProducer);
    if (!sourceProducer || sourceProducer->dataProductionSource() != this)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production source");
    // Testing the offset first keeps the subtraction from wrapping, and avoids offset + length,
    // which could overflow. With 100 bytes, offset 90 allows a length up to 10, and offset 100
    // allows just 0.
    if (offset > fileData_->size() || length > fileData_->size() - offset)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data promiser data request");
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0) std::memcpy(buffer, fileData_->data() + offset, length);
    return true;
}

uint64_t TMBVirtualUDFDataPromiser::dataByteLengthWithDataProducer(TMBDataProducer*) { return fileData_->size(); }
