/*
 * Connects a scanned file to its bytes on the host file system. dataProducer opens the path that
 * hostPath puts together and hands the descriptor to a new producer, which names this file as its
 * source. Read requests come back through produceDataInBuffer, which checks that the producer
 * belongs to this file before letting it read. The file object itself keeps no descriptor.
 */
#include "TMBSourceFolderFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "TMBFailure.h"
#include "TMBSourceDirectory.h"
#include "TMBSourceFolderVolume.h"
#include "TMBSourceNameComparison.h"
#include "TMBVirtualSourceFolderFileDataProducer.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceFolderFile)

TMBRef<TMBSourceFolderFile> TMBSourceFolderFile::fileWithVolume(TMBSourceVolume& volume, const std::string& fileName,
                                                          uint32_t sectorLength, uint64_t byteLength) {
    if (!volume.asMacVolume())
        TMB_FAIL("TMBSourceFolderFile", "fileWithVolume:fileName:sectorLength:byteLength:", "Wrong source volume type for file type");
    TMBRef<TMBSourceFolderFile> file = createWithRootObject<TMBSourceFolderFile>(&volume);
    file->initWithVolume(volume, fileName, sectorLength, byteLength);
    return file;
}

// The original name is used so that a node renamed within the volume still finds its file on disk.
// With base "/discs/MOVIE", parent path "/BDMV" and name "index.bdmv" the result is
// "/discs/MOVIE/BDMV/index.bdmv"; in the root the parent path is empty and only the slash is
// added.
std::string TMBSourceFolderFile::hostPath() const {
    TMBRef<TMBSourceVolume> sourceVolume = volume();
    TMBRef<TMBSourceDirectory> parent = parentDirectory();
    const std::string base = sourceVolume && sourceVolume->asMacVolume() ? sourceVolume->asMacVolume()->baseDirectoryPath() : "";
    return base + (parent ? parent->directoryPath() : "") + "/" + originalNodeName();
}

TMBRef<TMBDataProducer> TMBSourceFolderFile::dataProducer() {
    // Without blocking: a FIFO put in place of the file since the scan must not hang the program.
    const int fileDescriptor = open(hostPath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fileDescriptor < 0) return nullptr;
    // The length handed over is the one recorded when the node was made, not one read anew from
    // the opened file.
    return TMBVirtualSourceFolderFileDataProducer::dataProducerWithFileDescriptor(fileDescriptor, byteLength(), this);
}

// Needs the directory paths of both parents to be set; a missing parent counts as the root's empty
// path. The current node name decides within a folder, not the original one.
int TMBSourceFolderFile::compareUsingFilePath(TMBSourceNode& other) {
    TMBSourceFolderFile* otherFile = other.asMacFile();
    if (!otherFile) return -1;
    TMBRef<TMBSourceDirectory> parent = parentDirectory();
    TMBRef<TMBSourceDirectory> otherParent = otherFile->parentDirectory();
    const int byPath = TMBSourceNameComparison::compareIgnoringCase(parent ? parent->directoryPath() : "",
                                                                   otherParent ? otherParent->directoryPath() : "");
    if (byPath != 0) return byPath;
    return TMBSourceNameComparison::compareIgnoringCase(nodeName(), otherFile->nodeName());
}

bool TMBSourceFolderFile::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                           TMBDataProducer* dataProducer) {
    auto* producer = dynamic_cast<TMBVirtualSourceFolderFileDataProducer*>(dataProducer);
    auto* source = producer ? dynamic_cast<TMBSourceFolderFile*>(producer->dataProductionSource()) : nullptr;
    // Object references are compared, not pointers, so a different object that carries the same
    // reference still counts as this file. A null producer or one of another class ends here too.
    if (!source || source->transactionObjectReference() != transactionObjectReference())
        TMB_FAIL("TMBSourceFolderFile", "produceDataInBuffer:requestedByteLength:requestedByteOffset:dataProducer:",
                 "Invalid data production source");
    if (producer->fileDescriptor() < 0)
        TMB_FAIL("TMBSourceFolderFile", "produceDataInBuffer:requestedByteLength:requestedByteOffset:dataProducer:",
                 "Invalid production source file descriptor");
    return producer->readAtOffset(buffer, length, offset);
}
