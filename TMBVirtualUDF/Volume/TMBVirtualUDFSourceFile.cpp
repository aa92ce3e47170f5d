/*
 * Represents a file taken from a source volume, with the source's name, length and directory path.
 * For a UDF source it also repeats the physical layout, splitting the file into segments at the
 * source's extents and fixing each one's offset. The bytes still come from a promiser, which has
 * to be set before a producer is requested.
 */
#include "TMBVirtualUDFSourceFile.h"

#include "TMBFailure.h"
#include "TMBSourceDirectory.h"
#include "TMBSourceUDFExtent.h"
#include "TMBSourceUDFFile.h"
#include "TMBSourceVolume.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFSourceFile)

TMBRef<TMBVirtualUDFSourceFile> TMBVirtualUDFSourceFile::fileWithSourceFile(TMBSourceFile* sourceFile,
                                                                            TMBVirtualUDFVolume* volume) {
    if (!sourceFile) return nullptr;
    TMBRef<TMBVirtualUDFSourceFile> file = createWithRootObject<TMBVirtualUDFSourceFile>(rootOf(volume));
    if (!file->initPromiseFile(volume, sourceFile->nodeName(), sourceFile->byteLength())) return nullptr;
    file->setPrimitiveSourceFileName(sourceFile->nodeName());
    TMBRef<TMBSourceDirectory> parent = sourceFile->parentDirectory();
    // A source file without a parent directory is recorded with an empty path.
    file->setPrimitiveSourceDirectoryPath(parent ? parent->directoryPath() : std::string());
    // Must follow initPromiseFile, which sets the sector length and the initial segment that the
    // splitting works on.
    if (sourceFile->asUDFFile()) file->reproduceSourceExtents(sourceFile);
    return file;
}

TMBRef<TMBVirtualUDFSourceFile> TMBVirtualUDFSourceFile::fileWithSourceFile(TMBSourceFile* sourceFile,
                                                                            TMBVirtualUDFDirectory* directory) {
    TMBRef<TMBVirtualUDFSourceFile> file = fileWithSourceFile(sourceFile, directory->volume().get());
    if (file) directory->insertObjectInDirectoryChildrenAtIndex(file, directory->countOfDirectoryChildren());
    return file;
}

// Segments at the source's extents, offsets relative to the first file of the source. Extents of
// no sectors are skipped; extents that do not fit the file or lie before the first file (bad data
// of the source) leave the rest of the file movable.
void TMBVirtualUDFSourceFile::reproduceSourceExtents(TMBSourceFile* sourceFile) {
    TMBSourceUDFFile* udfFile = sourceFile->asUDFFile();
    TMBRef<TMBSourceVolume> sourceVolume = sourceFile->volume();
    if (!udfFile || !sourceVolume || sourceVolume->countOfVolumeFiles() == 0) return;
    TMBRef<TMBSourceFile> first = sourceVolume->objectInVolumeFilesAtIndex(0);
    TMBSourceUDFFile* firstUDF = first ? first->asUDFFile() : nullptr;
    if (!firstUDF) return;
    const uint32_t base = firstUDF->sectorOffset();
    // Offsets are unsigned, so subtracting the base from a smaller one would wrap to a huge sector
    // number.
    if (udfFile->sectorOffset() < base) return;
    // Counts the file's sectors covered so far. With base 1000 and extents of 50 sectors at 1200
    // and 30 at 5000, segments start at relative 0 and 50 and are fixed at 200 and 4000.
    uint32_t relative = 0;
    for (std::size_t i = 0; i < udfFile->countOfFileExtents(); ++i) {
        TMBRef<TMBSourceUDFExtent> extent = udfFile->objectInFileExtentsAtIndex(i);
        // An empty extent would not advance the count, so its offset would land on the same
        // segment as the next extent's.
        if (extent->sectorLength() == 0) continue;
        // Segments fixed in earlier rounds keep their offsets.
        if (extent->sectorOffset() < base || relative >= sectorLength()) return;
        addFileSegmentAtRelativeSectorOffset(relative)->setSectorOffset(extent->sectorOffset() - base);
        relative += extent->sectorLength();
    }
}

TMBRef<TMBDataProducer> TMBVirtualUDFSourceFile::byteDataProducer() {
    // Stricter than the base class, which would answer with a plain producer when the promiser is
    // absent.
    if (!promiserProtocol())
        TMB_FAIL(className(), "byteDataProducer", "Promiser required to produce data for source file");
    return TMBVirtualUDFPromiseFile::byteDataProducer();
}
