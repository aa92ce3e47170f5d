#pragma once
// What a source producer reads from: an object that delivers the bytes of a producer's range on request
// (a file, a UDF extent, ...). Sources are not owned by their producers and must outlive them.
#include <cstdint>

class TMBDataProducer;

class TMBDataProductionSourceProtocol {
public:
    virtual ~TMBDataProductionSourceProtocol() = default;
    // Fills the buffer with `length` bytes at `offset` of the asking producer's range; answers success.
    // `length` never exceeds 0x80000000; an implementation reading a file must loop over short reads.
    virtual bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) = 0;
    // How many bytes the source really has for the asking producer.
    virtual uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) = 0;
};
