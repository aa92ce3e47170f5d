#pragma once
// The producer of a UDF source file's bytes: an owner producer over the file that holds the
// producer of the extent it served last, so that consecutive requests reuse it.
#include <cstdint>

#include "TMBOwnerDataProducer.h"

class TMBSourceUDFFile;

class TMBVirtualSourceUDFDataProducer : public TMBOwnerDataProducer {
public:
    // initWithSourceUDFFile: byte length = the file's byteLength, byte offset 0.
    static TMBRef<TMBVirtualSourceUDFDataProducer> dataProducerWithSourceUDFFile(TMBSourceUDFFile* file);

    TMBSourceUDFFile* sourceFile() const { return sourceFile_; }
    std::size_t extentIndex() const { return extentIndex_; }
    const TMBRef<TMBDataProducer>& extentDataProducer() const { return extentDataProducer_; }
    // Releases the held extent producer and takes the given one for the extent at the index.
    void holdExtentDataProducer(std::size_t extentIndex, TMBRef<TMBDataProducer> producer);
    void releaseDataProducer() override;

    std::string className() const override { return "TMBVirtualSourceUDFDataProducer"; }

private:
    explicit TMBVirtualSourceUDFDataProducer(TMBSourceUDFFile* file);

    TMBSourceUDFFile* sourceFile_;
    std::size_t extentIndex_ = 0;
    TMBRef<TMBDataProducer> extentDataProducer_;
};
