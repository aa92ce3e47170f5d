#pragma once
// A file of a folder source: read from the host file system under its original name, through a
// producer that keeps the file open and reads sequential requests without seeking.
#include <cstdint>
#include <string>

#include "TMBDataProductionSourceProtocol.h"
#include "TMBSourceFile.h"

class TMBSourceFolderFile : public TMBSourceFile, public TMBDataProductionSourceProtocol {
    TMB_TRANSACTION_CLASS(TMBSourceFolderFile, TMBSourceFile)
public:
    // fileWithVolume:fileName:sectorLength:byteLength:; the volume must be a folder volume
    // (internal failure "Wrong source volume type for file type" otherwise).
    static TMBRef<TMBSourceFolderFile> fileWithVolume(TMBSourceVolume& volume, const std::string& fileName,
                                                   uint32_t sectorLength, uint64_t byteLength);

    TMBSourceFolderFile* asMacFile() override { return this; }
    // The file's path on the host: base folder + parent's directory path + "/" + original name.
    std::string hostPath() const;
    // Opens the file; null when it cannot be opened.
    TMBRef<TMBDataProducer> dataProducer() override;
    // Orders by parent path, then by name, both ignoring case; files of other kinds order after.
    int compareUsingFilePath(TMBSourceNode& other);

    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override { return byteLength(); }
};
