#pragma once
// A promise file copied from a file of the source volume: it remembers the source's folder and
// name and, for a UDF source, reproduces the source's extents as segments with fixed offsets.
#include "TMBSourceFile.h"
#include "TMBVirtualUDFPromiseFile.h"

class TMBVirtualUDFSourceFile : public TMBVirtualUDFPromiseFile {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFSourceFile, TMBVirtualUDFPromiseFile)
public:
    static TMBRef<TMBVirtualUDFSourceFile> fileWithSourceFile(TMBSourceFile* sourceFile, TMBVirtualUDFVolume* volume);
    // Creates the file and appends it to the directory.
    static TMBRef<TMBVirtualUDFSourceFile> fileWithSourceFile(TMBSourceFile* sourceFile, TMBVirtualUDFDirectory* directory);

    TMB_PROPERTY_READONLY(std::string, sourceDirectoryPath, SourceDirectoryPath)
    TMB_PROPERTY_READONLY(std::string, sourceFileName, SourceFileName)

    TMBVirtualUDFSourceFile* asSourceFile() override { return this; }

    // Producing without a promiser is a programming error here: the job sets one.
    TMBRef<TMBDataProducer> byteDataProducer() override;

private:
    void reproduceSourceExtents(TMBSourceFile* sourceFile);
};
