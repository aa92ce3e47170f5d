#pragma once
// A run of consecutive sectors of a file, placed on the volume as one piece; its data producer reads
// the file's bytes at the segment's relative offset.
#include "TMBDataProductionSourceProtocol.h"
#include "TMBVirtualUDFFile.h"

class TMBDataProducer;

class TMBVirtualUDFFileSegment : public TMBVirtualUDFNode, public TMBDataProductionSourceProtocol {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFFileSegment, TMBVirtualUDFNode)
public:

    TMB_OBJECT_PROPERTY_READONLY(TMBVirtualUDFFile, segmentedFile, SegmentedFile)
    TMB_PROPERTY(uint32_t, relativeSectorOffset, RelativeSectorOffset)

    TMBVirtualUDFFileSegment* asFileSegment() override { return this; }
    bool canSetSectorOffset() const override { return true; }

    // sectorLength × 2048 bytes read from the file's sector producer (its context).
    TMBRef<TMBDataProducer> sectorDataProducer();

    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    std::string description() const override;

private:
    friend class TMBVirtualUDFFile;
};
