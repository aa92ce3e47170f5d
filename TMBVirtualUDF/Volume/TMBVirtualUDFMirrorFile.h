#pragma once
// A second directory entry for a file: same name, length and bytes as the original.
#include "TMBVirtualUDFFile.h"

class TMBVirtualUDFMirrorFile : public TMBVirtualUDFFile {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFMirrorFile, TMBVirtualUDFFile)
public:
    static TMBRef<TMBVirtualUDFMirrorFile> mirrorFileWithFile(TMBVirtualUDFFile* file);
    // Creates the mirror and appends it to the directory.
    static TMBRef<TMBVirtualUDFMirrorFile> mirrorFileWithFile(TMBVirtualUDFFile* file, TMBVirtualUDFDirectory* directory);

    TMB_OBJECT_PROPERTY_READONLY(TMBVirtualUDFFile, originalFile, OriginalFile, TMBProperty::notCopied)

    TMBVirtualUDFMirrorFile* asMirrorFile() override { return this; }
    // Also takes the original's name and byte length.
    void setOriginalFile(TMBVirtualUDFFile* file);

    TMBRef<TMBDataProducer> byteDataProducer() override;
    std::string description() const override;
};
