/*
 * Keeps a file's length and its division into segments consistent. The segments are ordered by
 * relative offset, start at 0 and together cover the file's sectors without gaps. Setting the byte
 * length derives the sector length, which in turn trims, stretches or creates segments. Adding a
 * segment splits an existing one and removing a segment merges it into the one before, so neither
 * changes the total.
 */
#include "TMBVirtualUDFFile.h"

#include "TMBDataProducer.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFStrings.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFFile)

std::size_t TMBVirtualUDFFile::countOfFileSegments() const {
    return fileSegmentsPropertySlot().record<TMBTransactionArrayProperty>(*this).arrayFromMutability(isMutable()).size();
}

TMBRef<TMBVirtualUDFFileSegment> TMBVirtualUDFFile::objectInFileSegmentsAtIndex(std::size_t index) const {
    return fileSegmentsPropertySlot().record<TMBTransactionArrayProperty>(*this).objectAtIndex(index, isMutable())
        .object<TMBVirtualUDFFileSegment>();
}

void TMBVirtualUDFFile::initWithByteLength(uint64_t byteLength) { setByteLength(byteLength); }

void TMBVirtualUDFFile::setIsTransportStream(bool isTransportStream) {
    setPrimitiveIsTransportStream(isTransportStream);
    // The node type follows the flag, so the two must be changed together through this setter.
    setNodeType(TMBVirtualUDFStrings::text(isTransportStream ? TMBVirtualUDFMessage::nodeTypeStreamFile
                                                             : TMBVirtualUDFMessage::nodeTypeFile));
}

void TMBVirtualUDFFile::setByteLength(uint64_t byteLength) {
    setPrimitiveByteLength(byteLength);
    // Rounds up to whole sectors: one byte needs one sector, one byte more than a full sector
    // needs two, and zero bytes need none.
    setSectorLength(static_cast<uint32_t>((byteLength + sectorSize - 1) / sectorSize));
}

// Builds a segment without adding it to the file; the caller inserts it. Its sector start is the
// file's start plus the relative offset.
TMBRef<TMBVirtualUDFFileSegment> TMBVirtualUDFFile::makeSegment(uint32_t relativeSectorOffset, uint32_t sectorLength) {
    TMBRef<TMBVirtualUDFFileSegment> segment = createWithRootObject<TMBVirtualUDFFileSegment>(rootOf(volume().get()));
    segment->initWithVolume(volume().get(), nodeName(), TMBVirtualUDFMessage::nodeTypeFileSegment);
    segment->setRelativeSectorOffset(relativeSectorOffset);
    segment->setPrimitiveSectorLength(sectorLength);
    segment->setSectorStart(sectorStart() + relativeSectorOffset);
    return segment;
}

void TMBVirtualUDFFile::setSectorLength(uint32_t sectorLength) {
    setPrimitiveSectorLength(sectorLength);
    // Drops segments that would begin at or past the new end. With segments at 0, 10 and 30, a new
    // length of 25 removes the one at 30 and leaves the one at 10 with 15 sectors. A length of 0
    // removes them all.
    while (countOfFileSegments() > 0 &&
           objectInFileSegmentsAtIndex(countOfFileSegments() - 1)->relativeSectorOffset() >= sectorLength)
        removePrimitiveObjectFromKey("fileSegments", countOfFileSegments() - 1);
    if (countOfFileSegments() > 0) {
        TMBRef<TMBVirtualUDFFileSegment> last = objectInFileSegmentsAtIndex(countOfFileSegments() - 1);
        // The last segment absorbs the change, whether the file grows or shrinks.
        last->setPrimitiveSectorLength(sectorLength - last->relativeSectorOffset());
    } else if (sectorLength > 0) {
        // A file that gains its first sectors gets one segment covering them, which later splits
        // depend on.
        insertPrimitiveObject(TMBValue(makeSegment(0, sectorLength)), "fileSegments", 0);
    }
}

TMBRef<TMBVirtualUDFFileSegment> TMBVirtualUDFFile::addFileSegmentAtRelativeSectorOffset(uint32_t r) {
    if (r >= sectorLength())
        TMB_FAIL(className(), "addFileSegmentAtRelativeSectorOffset:", "Invalid file segment relative offset");
    std::size_t count = countOfFileSegments();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFFileSegment> segment = objectInFileSegmentsAtIndex(i);
        uint32_t s = segment->relativeSectorOffset();
        // A segment already starts here, so asking twice for the same offset returns it and adds
        // nothing.
        if (s == r) return segment;
        if (s < r && r < s + segment->sectorLength()) {
            // Splits the segment around r. One at 0 with 40 sectors, split at 15, becomes 0 with
            // 15 sectors and 15 with 25.
            TMBRef<TMBVirtualUDFFileSegment> first = makeSegment(s, r - s);
            TMBRef<TMBVirtualUDFFileSegment> second = makeSegment(r, segment->sectorLength() - (r - s));
            if (segment->hasSectorOffset()) {
                first->setSectorOffset(segment->sectorOffset());
                // The second half keeps its place relative to the first: if the segment had sector
                // offset 100, a split 15 sectors in gives 115.
                second->setSectorOffset(segment->sectorOffset() + (r - s));
            }
            // The first half takes the old slot and the second goes right after it, which keeps
            // the list in offset order.
            replacePrimitiveObjectInKey("fileSegments", i, TMBValue(first));
            insertPrimitiveObject(TMBValue(second), "fileSegments", i + 1);
            return second;
        }
    }
    TMB_FAIL(className(), "addFileSegmentAtRelativeSectorOffset:", "Invalid file segment relative offset");
}

void TMBVirtualUDFFile::removeFileSegment(TMBVirtualUDFFileSegment* segment) {
    std::size_t count = countOfFileSegments();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFFileSegment> candidate = objectInFileSegmentsAtIndex(i);
        // Comparing mutable selves matches a segment whichever of its twins was passed. A null
        // segment matches nothing and ends in the failure below.
        if (!segment || candidate->mutableSelf() != segment->mutableSelf()) continue;
        // The first segment has no predecessor to take its sectors, so the request is ignored.
        if (i == 0) return;
        TMBRef<TMBVirtualUDFFileSegment> previous = objectInFileSegmentsAtIndex(i - 1);
        previous->setPrimitiveSectorLength(previous->sectorLength() + candidate->sectorLength());
        // The two parts could have had unrelated sector offsets, so the merged segment is left
        // without one.
        previous->setHasSectorOffset(false);
        removePrimitiveObjectFromKey("fileSegments", i);
        return;
    }
    TMB_FAIL(className(), "removeFileSegment:", "Invalid segment to remove");
}

// A plain file has no data of its own here, and sectorDataProducer passes the null on.
TMBRef<TMBDataProducer> TMBVirtualUDFFile::byteDataProducer() { return nullptr; }

TMBRef<TMBDataProducer> TMBVirtualUDFFile::sectorDataProducer() {
    TMBRef<TMBDataProducer> producer = byteDataProducer();
    // Extends the producer's length to whole sectors, so it also spans the part of the last sector
    // after the file's final byte.
    if (producer) producer->setDataByteLength(uint64_t{sectorLength()} * sectorSize);
    return producer;
}

std::string TMBVirtualUDFFile::fileDescription() const {
    std::string text = childDescription() + (isTransportStream() ? " (stream)" : "");
    std::size_t count = countOfFileSegments();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFFileSegment> segment = objectInFileSegmentsAtIndex(i);
        text += TMBFormat("\n+Segment %ld: %@ Relative Offset: %lu", i, pointerText(segment->immutableSelf()),
                          segment->relativeSectorOffset());
    }
    return text;
}

std::string TMBVirtualUDFFile::description() const { return fileDescription(); }
