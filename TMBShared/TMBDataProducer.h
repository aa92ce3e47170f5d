#pragma once
// Base of the data producers: objects that fill a caller's buffer with the bytes of a byte range on
// request, at any offset, without holding the data. The base delivers zero bytes of its length.
#include <cstdint>
#include <string>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMBDataProducer : public TMBObject {
public:
    static TMBRef<TMBDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength, TMBValue context = {});

    TMBDataProducer() = delete;

    uint64_t dataByteLength() const { return dataByteLength_; }
    void setDataByteLength(uint64_t dataByteLength) { dataByteLength_ = dataByteLength; }
    // Any value the creator attached; not interpreted by the producer.
    const TMBValue& context() const { return context_; }

    // Fills the buffer with the `length` bytes at `offset`. Fails for length 0, for a range reaching past
    // dataByteLength, or when a collaborator fails; the buffer's contents are then undefined.
    virtual bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset);
    // Fills the buffer with zero bytes on behalf of this producer; subclasses may observe it.
    virtual void zeroDataInBuffer(void* buffer, uint64_t length);
    // Gives up resources such as open files once the consumer is done.
    virtual void releaseDataProducer() {}

    // The disc-recording callback: produces up to `length` bytes at byte address `address`, cut at
    // dataByteLength, and answers how many it delivered (0 on failure or past the end). Block size and
    // flags are not used.
    uint32_t produceDataForTrack(void* buffer, uint32_t length, uint64_t address, uint32_t blockSize, uint32_t ioFlags);

    std::string className() const override { return "TMBDataProducer"; }

protected:
    TMBDataProducer(uint64_t dataByteLength, TMBValue context);

    // A request is valid when its length is not zero and it ends at or before dataByteLength.
    bool isValidRequest(uint64_t length, uint64_t offset) const;
    [[noreturn]] static void refuseInitializer(const std::string& className, const std::string& operation);

private:
    uint64_t dataByteLength_;
    TMBValue context_;
};
