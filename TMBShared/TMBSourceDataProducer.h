#pragma once
// A producer that takes its bytes from a source (a file, a UDF extent, ...) and zero-fills the part of
// its range beyond the source's real length. The source is not owned and must outlive the producer.
#include "TMBDataProducer.h"
#include "TMBDataProductionSourceProtocol.h"

class TMBSourceDataProducer : public TMBDataProducer {
public:
    // The largest chunk handed to the source in one call (2 GiB, so that it fits the source's 32-bit length).
    static constexpr uint64_t maximumChunkLength = 0x80000000;

    static TMBRef<TMBSourceDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBDataProductionSourceProtocol* dataProductionSource,
                                                                        TMBValue context = {});
    // Refused: a source producer needs a source.
    static TMBRef<TMBSourceDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength, TMBValue context = {});

    TMBDataProductionSourceProtocol* dataProductionSource() const { return dataProductionSource_; }

    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override;

    std::string className() const override { return "TMBSourceDataProducer"; }

protected:
    TMBSourceDataProducer(uint64_t dataByteLength, TMBDataProductionSourceProtocol* dataProductionSource, TMBValue context);

private:
    TMBDataProductionSourceProtocol* dataProductionSource_;
};
