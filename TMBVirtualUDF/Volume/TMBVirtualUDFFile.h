#pragma once
// A file of the virtual volume: its byte length and the segments into which its sectors are split
// for placement; subclasses say where its bytes come from.
#include "TMBVirtualUDFChild.h"

class TMBDataProducer;

class TMBVirtualUDFFile : public TMBVirtualUDFChild {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFFile, TMBVirtualUDFChild)
    TMB_DECLARE_ARRAY_PROPERTY(TMBVirtualUDFFileSegment, fileSegments, TMBProperty::inverse("segmentedFile"))
public:
    TMB_PROPERTY_SLOT_(fileSegments)
    std::size_t countOfFileSegments() const;
    TMBRef<TMBVirtualUDFFileSegment> objectInFileSegmentsAtIndex(std::size_t index) const;
    TMB_PROPERTY_READONLY(bool, isTransportStream, IsTransportStream)
    TMB_PROPERTY(bool, isSectorLengthUnverified, IsSectorLengthUnverified)

    TMBVirtualUDFFile* asFile() override { return this; }

    // Also switches the node type between stream file and file.
    void setIsTransportStream(bool isTransportStream);
    // Stores the length and sets the sector length from it.
    void setByteLength(uint64_t byteLength) override;
    // Trims or grows the segment list to end at the new length.
    void setSectorLength(uint32_t sectorLength) override;

    // The segment that starts at the relative offset, splitting the one that contains it.
    TMBRef<TMBVirtualUDFFileSegment> addFileSegmentAtRelativeSectorOffset(uint32_t relativeSectorOffset);
    // Merges a segment into its predecessor (the first segment stays).
    void removeFileSegment(TMBVirtualUDFFileSegment* segment);

    // Exactly byteLength bytes of the file; none on the base class.
    virtual TMBRef<TMBDataProducer> byteDataProducer();
    // The byte producer raised to sectorLength × 2048 bytes (the tail reads as zeros).
    TMBRef<TMBDataProducer> sectorDataProducer();

    std::string description() const override;

protected:
    // Sets the byte length, the sector length and one segment covering all sectors.
    void initWithByteLength(uint64_t byteLength);
    std::string fileDescription() const;
    TMBRef<TMBVirtualUDFFileSegment> makeSegment(uint32_t relativeSectorOffset, uint32_t sectorLength);
};
