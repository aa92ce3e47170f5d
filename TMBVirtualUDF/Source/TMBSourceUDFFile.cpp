/*
 * Represents a file made of one or more extents and maps its byte positions onto them. The factory
 * refuses extent lists that break the layout rules, and the lookup relies on this when it adds up
 * extent lengths. During reading, the producer asks fragmentContainingByteOffset which extent
 * holds a position. The producer of the current extent is kept in the file's producer, not here,
 * so separate producers of one file do not disturb each other's position.
 */
#include "TMBSourceUDFFile.h"

#include "TMBFailure.h"
#include "TMBSourceUDFVolume.h"
#include "TMBVirtualSourceUDFDataProducer.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceUDFFile)

namespace {
// Checks that the extents join without gaps and add up to the file. For 5000 bytes, extents of 2
// sectors with 4096 bytes and 1 sector with 904 bytes pass, giving 3 sectors and 5000 bytes. An
// empty list is refused, so an empty file still needs one extent, with zero sectors and zero
// bytes.
bool extentsKeepInvariants(const std::vector<TMBRef<TMBSourceUDFExtent>>& extents, uint32_t sectorLength,
                           uint64_t byteLength) {
    if (extents.empty()) return false;
    uint64_t sectors = 0, bytes = 0;
    for (std::size_t i = 0; i < extents.size(); ++i) {
        const TMBSourceUDFExtent& extent = *extents[i];
        const bool isLast = i + 1 == extents.size();
        // Only the last extent may end within a sector. This makes every extent begin at a
        // multiple of the sector size within the file.
        if (!isLast && extent.byteLength() != uint64_t{extent.sectorLength()} * TMBSourceFile::sectorSize) return false;
        // The last extent's sector count must be its byte length rounded up: 904 bytes need
        // exactly 1 sector.
        if (isLast && extent.sectorLength() != (extent.byteLength() + TMBSourceFile::sectorSize - 1) / TMBSourceFile::sectorSize)
            return false;
        sectors += extent.sectorLength();
        bytes += extent.byteLength();
    }
    return sectors == sectorLength && bytes == byteLength;
}
}

TMBRef<TMBSourceUDFFile> TMBSourceUDFFile::fileWithVolume(TMBSourceVolume& volume, const std::string& fileName,
                                                          uint32_t sectorOffset, uint32_t sectorLength, uint64_t byteLength,
                                                          const std::vector<TMBRef<TMBSourceUDFExtent>>& fileExtents) {
    static const char* operation = "fileWithVolume:fileName:sectorOffset:sectorLength:byteLength:fileExtents:";
    if (!volume.asUDFVolume()) TMB_FAIL("TMBSourceUDFFile", operation, "Wrong source volume type for file type");
    // Checked before the object is created, so a bad list leaves no half-filled file behind.
    if (!extentsKeepInvariants(fileExtents, sectorLength, byteLength))
        TMB_FAIL("TMBSourceUDFFile", operation, "Invalid source file extent");
    TMBRef<TMBSourceUDFFile> file = createWithRootObject<TMBSourceUDFFile>(&volume);
    file->initWithVolume(volume, fileName, sectorLength, byteLength);
    file->setPrimitiveSectorOffset(sectorOffset);
    file->setPrimitiveFileExtents(fileExtents);
    return file;
}

TMBRef<TMBDataProducer> TMBSourceUDFFile::dataProducer() {
    return TMBVirtualSourceUDFDataProducer::dataProducerWithSourceUDFFile(this);
}

// Gives the files' order on the medium, with the sector length deciding between equal offsets; a
// node of another kind gives -1.
int TMBSourceUDFFile::compareUsingSectorOffset(TMBSourceNode& other) {
    TMBSourceUDFFile* otherFile = other.asUDFFile();
    if (!otherFile) return -1;
    if (sectorOffset() != otherFile->sectorOffset()) return sectorOffset() < otherFile->sectorOffset() ? -1 : 1;
    if (sectorLength() != otherFile->sectorLength()) return sectorLength() < otherFile->sectorLength() ? -1 : 1;
    return 0;
}

// Walks the extents, with start as the file offset at which the current one begins. With extents
// of 4096 and 904 bytes, offset 4500 passes the first and falls into the second, so the fragment
// starts at 4096 and is 904 bytes long. The producer passed in must have been made for this file.
TMBRef<TMBDataProducer> TMBSourceUDFFile::fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                                       uint64_t* fragmentByteLength,
                                                                       TMBDataProducer* dataProducer) {
    static const char* operation = "fragmentContainingByteOffset:fragmentByteOffset:fragmentByteLength:dataProducer:";
    auto* producer = dynamic_cast<TMBVirtualSourceUDFDataProducer*>(dataProducer);
    if (!producer || !producer->sourceFile() ||
        producer->sourceFile()->transactionObjectReference() != transactionObjectReference())
        TMB_FAIL("TMBSourceUDFFile", operation, "Invalid data producer");
    uint64_t start = 0;
    const std::size_t count = countOfFileExtents();
    for (std::size_t index = 0; index < count; ++index) {
        TMBRef<TMBSourceUDFExtent> extent = objectInFileExtentsAtIndex(index);
        const uint64_t length = extent->byteLength();
        // An extent ends just before start + length, so offset 4096 already belongs to the second
        // extent. An extent of zero length is passed over.
        if (byteOffset >= start + length) {
            start += length;
            continue;
        }
        // A new extent producer is made only when the position moves to another extent or none is
        // held yet; reads within one extent go on using the same producer.
        if (producer->extentIndex() != index || !producer->extentDataProducer())
            producer->holdExtentDataProducer(index, extent->dataProducer());
        *fragmentByteOffset = start;
        *fragmentByteLength = producer->extentDataProducer()->dataByteLength();
        return producer->extentDataProducer();
    }
    // Reached when the offset equals or exceeds the file's length, so callers must stop at the end
    // themselves; for an empty file even offset 0 fails.
    TMB_FAIL("TMBSourceUDFFile", operation, "Byte offset beyond byte length");
}
