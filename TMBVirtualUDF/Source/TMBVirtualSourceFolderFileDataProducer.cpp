/*
 * Serves byte ranges of a host file from one descriptor, tracking its position to avoid needless
 * seeks. The producer owns the descriptor and closes it on release or, at the latest, on
 * destruction. Nothing else may move the descriptor, or the tracked position no longer holds.
 */
#include "TMBVirtualSourceFolderFileDataProducer.h"

#include <cerrno>
#include <unistd.h>

#include "TMBSourceFolderFile.h"

TMBRef<TMBVirtualSourceFolderFileDataProducer> TMBVirtualSourceFolderFileDataProducer::dataProducerWithFileDescriptor(
    int fileDescriptor, uint64_t dataByteLength, TMBSourceFolderFile* sourceFile) {
    return TMBRef<TMBVirtualSourceFolderFileDataProducer>(
        new TMBVirtualSourceFolderFileDataProducer(fileDescriptor, dataByteLength, sourceFile));
}

TMBVirtualSourceFolderFileDataProducer::TMBVirtualSourceFolderFileDataProducer(int fileDescriptor, uint64_t dataByteLength,
                                                                         TMBSourceFolderFile* sourceFile)
    : TMBSourceDataProducer(dataByteLength, sourceFile, {}), fileDescriptor_(fileDescriptor) {}

TMBVirtualSourceFolderFileDataProducer::~TMBVirtualSourceFolderFileDataProducer() { closeDescriptor(); }

bool TMBVirtualSourceFolderFileDataProducer::readAtOffset(void* buffer, uint64_t length, uint64_t offset) {
    // After 2048 bytes read at offset 0 the position is 2048: a request at 2048 reads on directly,
    // one at 0 seeks first.
    if (filePosition_ != offset) {
        if (lseek(fileDescriptor_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return false;
        filePosition_ = offset;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        const ssize_t count = read(fileDescriptor_, bytes + done, length - done);
        if (count < 0 && errno == EINTR) continue;
        // Zero means the file ended before length bytes were read, which fails the whole request
        // even if part of the buffer is filled.
        if (count <= 0) {
            // The descriptor now stands somewhere unknown: the next request seeks.
            filePosition_ = ~uint64_t(0);
            return false;
        }
        // read may return fewer bytes than asked for, so the loop goes on from where it stopped.
        done += static_cast<uint64_t>(count);
    }
    filePosition_ += length;
    return true;
}

void TMBVirtualSourceFolderFileDataProducer::releaseDataProducer() {
    closeDescriptor();
    TMBSourceDataProducer::releaseDataProducer();
}

void TMBVirtualSourceFolderFileDataProducer::closeDescriptor() {
    if (fileDescriptor_ >= 0) close(fileDescriptor_);
    // The mark keeps the destructor from closing the same number again after a release, when it
    // might already belong to another open file.
    fileDescriptor_ = -1;
}
