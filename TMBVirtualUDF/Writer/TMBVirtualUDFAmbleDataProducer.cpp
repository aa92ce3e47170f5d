/*
 * Turns an arranged volume into the flat image layout that the amble writer needs, and holds the
 * finished bytes of one amble. ambleDataProducer records the arrangement generation, has
 * imageLayoutOfVolume collect the geometry and walk the directory tree, then passes the layout to
 * the preamble or postamble builder. The volume must already be arranged, since sector positions
 * are read here and not computed.
 */
#include "TMBVirtualUDFAmbleDataProducer.h"

#include "TMBVirtualUDFAmbleWriter.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFRecordingTime.h"
#include "TMBVirtualUDFVolume.h"
#include "TMBVirtualUDFVolumeBreak.h"
#include "TMBVirtualUDFVolumePostamble.h"
#include "TMBVirtualUDFVolumePreamble.h"

namespace {

using Node = TMBVirtualUDFNode;

// Lists where a file's bytes lie, one extent per segment that holds data. Segments count as full
// sectors except the last, which is cut to the file's byte length. With 2048-byte sectors,
// segments of 10 and 5 sectors and a length of 29,000, the extents are 20,480 and 8,520 bytes. The
// last segment must start within the byte length, or the unsigned subtraction wraps.
std::vector<TMBVirtualUDFWrittenExtent> extentsOfFile(TMBVirtualUDFFile* file) {
    std::vector<TMBVirtualUDFWrittenExtent> extents;
    std::size_t count = file->countOfFileSegments();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFFileSegment> segment = file->objectInFileSegmentsAtIndex(i);
        uint64_t length = uint64_t{segment->sectorLength()} * Node::sectorSize;
        if (i + 1 == count) length = file->byteLength() - uint64_t{segment->relativeSectorOffset()} * Node::sectorSize;
        if (length > 0) extents.push_back({segment->sectorStart(), length});
    }
    return extents;
}

// Adds a written directory and, depth first, its written children; answers its index.
std::size_t addWrittenDirectory(TMBVirtualUDFImageLayout& layout, TMBVirtualUDFDirectory* directory, std::size_t parent,
                                uint64_t& nextUniqueID) {
    // The node is stored before its children, so the root gets index 0 and parents precede their
    // descendants. A root with file A and directory B, which holds file C, gives indices 0, 1, 2,
    // 3 and unique IDs 0, 21, 22, 23, leaving 24 as the next ID.
    std::size_t index = layout.nodes.size();
    TMBVirtualUDFWrittenNode written;
    written.isDirectory = true;
    written.name = index == 0 ? std::string() : directory->outputNodeName();
    written.sectorStart = directory->sectorStart();
    written.sectorLength = directory->sectorLength();
    written.byteLength = directory->byteLength();
    written.uniqueID = index == 0 ? 0 : static_cast<uint32_t>(nextUniqueID);
    // The root names itself as parent, so its parent identifier can be written like that of other
    // directories.
    written.parent = index == 0 ? 0 : parent;
    // Advanced for the root too, although the root carries 0; its first child therefore gets 21.
    ++nextUniqueID;
    ++layout.directoryCount;
    layout.nodes.push_back(std::move(written));
    std::size_t count = directory->countOfDirectoryChildren();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFChild> child = directory->objectInDirectoryChildrenAtIndex(i);
        if (child->isImaginary()) continue;
        std::size_t childIndex;
        if (TMBVirtualUDFDirectory* sub = child->asDirectory()) {
            childIndex = addWrittenDirectory(layout, sub, index, nextUniqueID);
        } else if (TMBVirtualUDFFile* file = child->asFile()) {
            childIndex = layout.nodes.size();
            TMBVirtualUDFWrittenNode entry;
            entry.name = file->outputNodeName();
            entry.isTransportStream = file->isTransportStream();
            entry.sectorStart = file->sectorStart();
            entry.sectorLength = file->sectorLength();
            entry.byteLength = file->byteLength();
            entry.uniqueID = static_cast<uint32_t>(nextUniqueID++);
            entry.extents = extentsOfFile(file);
            entry.parent = index;
            ++layout.fileCount;
            layout.nodes.push_back(std::move(entry));
        } else {
            continue;
        }
        // Indexed afresh because the recursion appends to layout.nodes and may move its storage; a
        // reference taken earlier could dangle.
        layout.nodes[index].children.push_back(childIndex);
    }
    return index;
}

}  // namespace

// The length served is that of the amble in whole sectors. amble_ is a plain pointer and holds no
// reference of its own.
TMBVirtualUDFAmbleDataProducer::TMBVirtualUDFAmbleDataProducer(TMBVirtualUDFVolumeAmble* amble, uint64_t generation)
    : TMBSourceDataProducer(uint64_t{amble->sectorLength()} * Node::sectorSize, amble, TMBValue()),
      amble_(amble),
      arrangementGeneration_(generation) {}

TMBVirtualUDFImageLayout TMBVirtualUDFAmbleDataProducer::imageLayoutOfVolume(TMBVirtualUDFVolume* volume) {
    TMBVirtualUDFImageLayout layout;
    TMBRef<TMBVirtualUDFVolumePreamble> preamble = volume->volumePreamble();
    TMBRef<TMBVirtualUDFVolumePostamble> postamble = volume->volumePostamble();
    layout.volumeIdentifier = volume->volumeIdentifier();
    layout.udfRevision = UDFRevision250;
    layout.buildTime = TMBValue::Date{volume->arrangementTime()};
    // Derived from the build time, which must therefore be set first.
    layout.timeZoneOffsetMinutes = TMBVirtualUDFRecordingTime::offsetMinutesAt(layout.buildTime);
    layout.sectorAlignment = volume->sectorAlignment();
    layout.partitionStart = preamble->partitionDataSectorStart();
    layout.metadataStart = preamble->directoryDataSectorStart();
    layout.metadataEnd = preamble->directoryDataSectorEnd();
    layout.mirrorEntrySector = postamble->partitionDataSectorStart();
    layout.mirrorMetadataStart = postamble->directoryDataSectorStart();
    layout.partitionEnd = postamble->partitionDataSectorEnd();
    layout.totalSectors = volume->totalSectors();
    uint64_t nextUniqueID = firstUniqueID;
    addWrittenDirectory(layout, volume->rootDirectory().get(), 0, nextUniqueID);
    // Read after the walk, when the counter has passed the last ID given out; the integrity
    // descriptor records it.
    layout.nextUniqueID = nextUniqueID;
    return layout;
}

TMBRef<TMBVirtualUDFAmbleDataProducer> TMBVirtualUDFAmbleDataProducer::ambleDataProducer(TMBVirtualUDFVolumeAmble* amble,
                                                                                        TMBVirtualUDFVolume* volume,
                                                                                        bool isPreamble) {
    TMBRef<TMBVirtualUDFAmbleDataProducer> producer(
        new TMBVirtualUDFAmbleDataProducer(amble, volume->arrangementGeneration()));
    TMBVirtualUDFImageLayout layout = imageLayoutOfVolume(volume);
    producer->nextUniqueID_ = layout.nextUniqueID;
    // The preamble buffer is sized by the amble, the postamble buffer by the layout from
    // mirrorEntrySector to totalSectors. The latter must equal amble->sectorLength(), from which
    // the producer's length was taken.
    producer->ambleData_ = isPreamble ? TMBVirtualUDFAmbleWriter::makeUDFPreamble(layout, amble->sectorLength())
                                      : TMBVirtualUDFAmbleWriter::makeUDFPostamble(layout);
    return producer;
}
