/*
 * Stands for one file of a host folder: it works out the path on the host, opens the file and
 * serves reads from it. dataProducer hands a newly opened descriptor to a producer, and
 * produceDataInBuffer later reads through the producer it is given, after checking that it belongs
 * to this file. The file object itself keeps no descriptor.
 */
#include "TMBSourceMacFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "TMBFailure.h"
#include "TMBSourceDirectory.h"
#include "TMBSourceMacVolume.h"
#include "TMBSourceNameComparison.h"
#include "TMBVirtualSourceMacFileDataProducer.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceMacFile)

TMBRef<TMBSourceMacFile> TMBSourceMacFile::fileWithVolume(TMBSourceVolume& volume, const std::string& fileName,
                                                          uint32_t sectorLength, uint64_t byteLength) {
    // hostPath needs the base directory that only this kind of volume supplies.
    if (!volume.asMacVolume())
        TMB_FAIL("TMBSourceMacFile", "fileWithVolume:fileName:sectorLength:byteLength:", "Wrong source volume type for file type");
    TMBRef<TMBSourceMacFile> file = createWithRootObject<TMBSourceMacFile>(&volume);
    file->initWithVolume(volume, fileName, sectorLength, byteLength);
    return file;
}

std::string TMBSourceMacFile::hostPath() const {
    TMBRef<TMBSourceVolume> sourceVolume = volume();
    TMBRef<TMBSourceDirectory> parent = parentDirectory();
    const std::string base = sourceVolume && sourceVolume->asMacVolume() ? sourceVolume->asMacVolume()->baseDirectoryPath() : "";
    // The original name is used because a name mapping does not rename anything on disk. With base
    // "/src", "index.bdmv" in "/BDMV" gives "/src/BDMV/index.bdmv"; in the root, whose path is
    // empty, it gives "/src/index.bdmv".
    return base + (parent ? parent->directoryPath() : "") + "/" + originalNodeName();
}

TMBRef<TMBDataProducer> TMBSourceMacFile::dataProducer() {
    // Each call opens the file anew, so producers of the same file do not disturb each other's
    // position. O_CLOEXEC keeps the descriptor out of programs the process starts.
    const int fileDescriptor = open(hostPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fileDescriptor < 0) return nullptr;
    return TMBVirtualSourceMacFileDataProducer::dataProducerWithFileDescriptor(fileDescriptor, byteLength(), this);
}

int TMBSourceMacFile::compareUsingFilePath(TMBSourceNode& other) {
    TMBSourceMacFile* otherFile = other.asMacFile();
    // A node of another kind is placed after this file.
    if (!otherFile) return -1;
    TMBRef<TMBSourceDirectory> parent = parentDirectory();
    TMBRef<TMBSourceDirectory> otherParent = otherFile->parentDirectory();
    // The directory decides before the name, which keeps the files of a directory together: "Z" in
    // "/BDMV" comes before "A" in "/BDMV/STREAM".
    const int byPath = TMBSourceNameComparison::compareIgnoringCase(parent ? parent->directoryPath() : "",
                                                                   otherParent ? otherParent->directoryPath() : "");
    if (byPath != 0) return byPath;
    return TMBSourceNameComparison::compareIgnoringCase(nodeName(), otherFile->nodeName());
}

bool TMBSourceMacFile::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset,
                                           TMBDataProducer* dataProducer) {
    auto* producer = dynamic_cast<TMBVirtualSourceMacFileDataProducer*>(dataProducer);
    auto* source = producer ? dynamic_cast<TMBSourceMacFile*>(producer->dataProductionSource()) : nullptr;
    // A null producer, one of another type and one made for a different file are all refused here.
    // The file is identified by its transaction reference, not by its address.
    if (!source || source->transactionObjectReference() != transactionObjectReference())
        TMB_FAIL("TMBSourceMacFile", "produceDataInBuffer:requestedByteLength:requestedByteOffset:dataProducer:",
                 "Invalid data production source");
    // producer cannot be null at this point, since source is only set through it. A negative
    // descriptor means there is no open file to read.
    if (producer->fileDescriptor() < 0)
        TMB_FAIL("TMBSourceMacFile", "produceDataInBuffer:requestedByteLength:requestedByteOffset:dataProducer:",
                 "Invalid production source file descriptor");
    return producer->readAtOffset(buffer, length, offset);
}
