#pragma once
// Promiser of a file copied from the source volume: every byte producer reads the source file
// through a producer of its own (its context). Not persistent: the job sets it again on reopening.
#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBSourceFile.h"
#include "TMBVirtualUDFPromiserProtocol.h"

class TMBVirtualUDFSourcePromiser : public TMBObject, public TMBVirtualUDFPromiserProtocol {
public:
    explicit TMBVirtualUDFSourcePromiser(TMBRef<TMBSourceFile> sourceFile) : sourceFile_(std::move(sourceFile)) {}

    const TMBRef<TMBSourceFile>& sourceFile() const { return sourceFile_; }

    bool hasDataProducerContext() const override { return true; }
    // A fresh producer of the source file.
    TMBValue dataProducerContext() override;

    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    std::string className() const override { return "TMBVirtualUDFSourcePromiser"; }

private:
    TMBRef<TMBDataProducer> contextProducer(TMBDataProducer* dataProducer) const;

    TMBRef<TMBSourceFile> sourceFile_;
};
