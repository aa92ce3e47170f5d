#pragma once
// The producer of a folder source's file: owns an open read-only descriptor and remembers where it
// stands, so that sequential requests cost no seek.
#include <cstdint>

#include "TMBSourceDataProducer.h"

class TMBSourceFolderFile;

class TMBVirtualSourceFolderFileDataProducer : public TMBSourceDataProducer {
public:
    // Takes over the descriptor (positioned at offset 0).
    static TMBRef<TMBVirtualSourceFolderFileDataProducer> dataProducerWithFileDescriptor(int fileDescriptor,
                                                                                      uint64_t dataByteLength,
                                                                                      TMBSourceFolderFile* sourceFile);
    ~TMBVirtualSourceFolderFileDataProducer() override;

    int fileDescriptor() const { return fileDescriptor_; }
    uint64_t filePosition() const { return filePosition_; }
    // Reads exactly length bytes at offset, seeking only when the descriptor stands elsewhere.
    bool readAtOffset(void* buffer, uint64_t length, uint64_t offset);
    // Closes the descriptor.
    void releaseDataProducer() override;

    std::string className() const override { return "TMBVirtualSourceFolderFileDataProducer"; }

private:
    TMBVirtualSourceFolderFileDataProducer(int fileDescriptor, uint64_t dataByteLength, TMBSourceFolderFile* sourceFile);
    void closeDescriptor();

    int fileDescriptor_;
    uint64_t filePosition_ = 0;
};
