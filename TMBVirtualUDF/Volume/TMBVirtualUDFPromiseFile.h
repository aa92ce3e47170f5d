#pragma once
// A file whose bytes a promiser supplies on demand (generated files, source files, patched streams);
// a persistent promiser is kept with the job, a transient one is set again after reopening.
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFPromiserProtocol.h"

class TMBVirtualUDFPromiseFile : public TMBVirtualUDFFile {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFPromiseFile, TMBVirtualUDFFile)
    TMB_DECLARE_PROPERTY(TMBValue, persistentPromiser, TMBProperty::nonOwning | TMBProperty::notCopied)
public:
    // A file of the data's length served by a new data promiser.
    static TMBRef<TMBVirtualUDFPromiseFile> fileWithData(TMBValue::Bytes data, const std::string& fileName,
                                                         TMBVirtualUDFDirectory* directory);
    static TMBRef<TMBVirtualUDFPromiseFile> fileWithData(TMBValue::Bytes data, const std::string& fileName,
                                                         TMBVirtualUDFVolume* volume);
    // A file of a given length whose promiser is set later.
    static TMBRef<TMBVirtualUDFPromiseFile> fileWithByteLength(uint64_t byteLength, const std::string& fileName,
                                                               TMBVirtualUDFDirectory* directory);
    static TMBRef<TMBVirtualUDFPromiseFile> fileWithByteLength(uint64_t byteLength, const std::string& fileName,
                                                               TMBVirtualUDFVolume* volume);

    TMB_OBJECT_PROPERTY(TMBVirtualUDFFile, originalFile, OriginalFile)

    TMBVirtualUDFPromiseFile* asPromiseFile() override { return this; }

    // The transient promiser, or the archived persistent one when none is set.
    TMB_DECLARE_PROPERTY(TMBValue, promiser, TMBProperty::transient | TMBProperty::nonOwning | TMBProperty::notCopied)
    TMBRef<TMBObject> promiser() const;
    TMBVirtualUDFPromiserProtocol* promiserProtocol() const;
    // A promiser object must implement TMBVirtualUDFPromiserProtocol.
    void setPromiser(const TMBRef<TMBObject>& promiser);

    TMBRef<TMBDataProducer> byteDataProducer() override;

protected:
    // initWithVolume:nodeName:byteLength: for the promise-file family.
    bool initPromiseFile(TMBVirtualUDFVolume* volume, const std::string& fileName, uint64_t byteLength);
};
