#pragma once
// The bytes a burn wrote, read back from the drive, as a data producer (so that their SHA-1 is taken
// the way every digest is). Reading goes through a function: the drive's own reading, or whatever a
// test puts between the drive and the verification.
#include <functional>

#include "TMBDataProducer.h"
#include "TMBError.h"

class TMJBurnReadBackProducer : public TMBDataProducer {
public:
    // Reads `length` bytes at `byteOffset` into the buffer; false with the reason.
    using ReadBack = std::function<bool(uint64_t byteOffset, void* buffer, uint64_t length, TMBErrorRef* error)>;

    static TMBRef<TMJBurnReadBackProducer> producerWithReadBack(uint64_t dataByteLength, ReadBack readBack);

    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override;
    // Why the last read failed; null when none did.
    TMBErrorRef readError() const { return readError_; }

    std::string className() const override { return "TMJBurnReadBackProducer"; }

private:
    TMJBurnReadBackProducer(uint64_t dataByteLength, ReadBack readBack);

    ReadBack readBack_;
    TMBErrorRef readError_;
};
