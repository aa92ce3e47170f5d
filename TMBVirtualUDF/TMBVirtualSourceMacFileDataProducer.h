#pragma once
// The producer of a folder source's file: owns an open read-only descriptor and remembers where it
// stands, so that sequential requests cost no seek.
#include <cstdint>

#include "TMBSourceDataProducer.h"

class TMBSourceMacFile;

class TMBVirtualSourceMacFileDataProducer : public TMBSourceDataProducer {
public:
    // Takes over the descriptor (positioned at offset 0).
    static TMBRef<TMBVirtualSourceMacFileDataProducer> dataProducerWithFileDescriptor(int fileDescriptor,
                                                                                      uint64_t dataByteLength,
                                                                                      TMBSourceMacFile* sourceFile);
    ~TMBVirtualSourceMacFileDataProducer() override;

    int fileDescriptor() const { return fileDescriptor_; }
    uint64_t filePosition() const { return filePosition_; }
    // Reads exactly length bytes at offset, seeking only when the descriptor stands elsewhere.
    bool readAtOffset(void* buffer, uint64_t length, uint64_t offset);
    // Closes the descriptor.
    void releaseDataProducer() override;

    std::string className() const override { return "TMBVirtualSourceMacFileDataProducer"; }

private:
    TMBVirtualSourceMacFileDataProducer(int fileDescriptor, uint64_t dataByteLength, TMBSourceMacFile* sourceFile);
    void closeDescriptor();

    int fileDescriptor_;
    uint64_t filePosition_ = 0;
};
