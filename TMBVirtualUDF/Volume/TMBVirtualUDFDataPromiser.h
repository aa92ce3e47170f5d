/*
 * Declares a promiser that answers length and range requests from one buffer, which it also hands
 * to producers as their context.
 */
#pragma once
// Promiser of a file whose bytes are held in memory (generated navigation files, small files):
// persistent, its data is each producer's context.
#include <cstdint>
#include <memory>
#include <vector>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBVirtualUDFPromiserProtocol.h"

class TMBVirtualUDFDataPromiser : public TMBObject, public TMBVirtualUDFPromiserProtocol {
public:
    // The archive coder writes and reads the bytes under this key, so changing it makes existing
    // archives unreadable.
    static constexpr const char* fileDataKey = "fileData";

    explicit TMBVirtualUDFDataPromiser(TMBValue::Bytes fileData);
    explicit TMBVirtualUDFDataPromiser(std::shared_ptr<const TMBValue::Bytes> fileData);

    const std::shared_ptr<const TMBValue::Bytes>& fileData() const { return fileData_; }

    bool isPersistent() const override { return true; }
    bool hasDataProducerContext() const override { return true; }
    TMBValue dataProducerContext() override { return TMBValue(fileData_); }

    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    std::string className() const override { return "TMBVirtualUDFDataPromiser"; }

private:
    // Both constructors leave this non-null. The bytes are const because callers of fileData() can
    // share the same buffer.
    std::shared_ptr<const TMBValue::Bytes> fileData_;
};
