/*
 * Builds files whose bytes a promiser delivers, and wraps that promiser in a data producer on
 * request. The promiser is stored under two keys: "promiser" takes whatever was set last,
 * "persistentPromiser" takes it only if it calls itself persistent. Reading prefers the first and
 * falls back to the second. A file can be created and placed in a directory before it has a
 * promiser, since its length is given separately.
 */
#include "TMBVirtualUDFPromiseFile.h"

#include "TMBDataProducer.h"
#include "TMBFailure.h"
#include "TMBSourceDataProducer.h"
#include "TMBVirtualUDFDataPromiser.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFPromiseFile)

bool TMBVirtualUDFPromiseFile::initPromiseFile(TMBVirtualUDFVolume* volume, const std::string& fileName,
                                               uint64_t byteLength) {
    if (!initWithVolume(volume, fileName, TMBVirtualUDFMessage::nodeTypeFile)) return false;
    // Runs after the node is initialised and gives the file its length and its first segment,
    // which subclasses can then split.
    initWithByteLength(byteLength);
    return true;
}

TMBRef<TMBVirtualUDFPromiseFile> TMBVirtualUDFPromiseFile::fileWithByteLength(uint64_t byteLength,
                                                                              const std::string& fileName,
                                                                              TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFPromiseFile> file = createWithRootObject<TMBVirtualUDFPromiseFile>(rootOf(volume));
    if (!file->initPromiseFile(volume, fileName, byteLength)) return nullptr;
    return file;
}

TMBRef<TMBVirtualUDFPromiseFile> TMBVirtualUDFPromiseFile::fileWithByteLength(uint64_t byteLength,
                                                                              const std::string& fileName,
                                                                              TMBVirtualUDFDirectory* directory) {
    TMBRef<TMBVirtualUDFPromiseFile> file = fileWithByteLength(byteLength, fileName, directory->volume().get());
    // The file is appended only if its name was accepted; otherwise the directory stays as it was.
    if (file) directory->insertObjectInDirectoryChildrenAtIndex(file, directory->countOfDirectoryChildren());
    return file;
}

TMBRef<TMBVirtualUDFPromiseFile> TMBVirtualUDFPromiseFile::fileWithData(TMBValue::Bytes data,
                                                                        const std::string& fileName,
                                                                        TMBVirtualUDFVolume* volume) {
    // The size must be read before the next line moves the data into the promiser; afterwards the
    // buffer may be empty.
    TMBRef<TMBVirtualUDFPromiseFile> file = fileWithByteLength(data.size(), fileName, volume);
    if (file) file->setPromiser(TMBMake<TMBVirtualUDFDataPromiser>(std::move(data)));
    return file;
}

TMBRef<TMBVirtualUDFPromiseFile> TMBVirtualUDFPromiseFile::fileWithData(TMBValue::Bytes data,
                                                                        const std::string& fileName,
                                                                        TMBVirtualUDFDirectory* directory) {
    TMBRef<TMBVirtualUDFPromiseFile> file = fileWithData(std::move(data), fileName, directory->volume().get());
    // By now the promiser is set, so the file enters the directory ready to deliver its bytes.
    if (file) directory->insertObjectInDirectoryChildrenAtIndex(file, directory->countOfDirectoryChildren());
    return file;
}

TMBRef<TMBObject> TMBVirtualUDFPromiseFile::promiser() const {
    TMBRef<TMBObject> transient = primitiveValueForKey("promiser").objectValue();
    return transient ? transient : primitiveValueForKey("persistentPromiser").objectValue();
}

TMBVirtualUDFPromiserProtocol* TMBVirtualUDFPromiseFile::promiserProtocol() const {
    // Null when no promiser is found under either key.
    return dynamic_cast<TMBVirtualUDFPromiserProtocol*>(promiser().get());
}

void TMBVirtualUDFPromiseFile::setPromiser(const TMBRef<TMBObject>& promiser) {
    auto* protocol = dynamic_cast<TMBVirtualUDFPromiserProtocol*>(promiser.get());
    // Null passes this check and clears both keys below.
    if (promiser && !protocol) TMB_FAIL(className(), "setPromiser:", "Promiser does not implement the promiser protocol");
    setPrimitiveValue(TMBValue(promiser), "promiser");
    // Written in both cases: a transient or null promiser must also erase an earlier persistent
    // one, or promiser() could fall back to the outdated object.
    setPrimitiveValue(protocol && protocol->isPersistent() ? TMBValue(promiser) : TMBValue(), "persistentPromiser");
}

TMBRef<TMBDataProducer> TMBVirtualUDFPromiseFile::byteDataProducer() {
    TMBVirtualUDFPromiserProtocol* protocol = promiserProtocol();
    // Without a promiser the file still yields a producer of its full length, so layout code can
    // work with it.
    if (!protocol) return TMBDataProducer::dataProducerWithDataByteLength(byteLength());
    // A promiser that offers no context leaves the producer with an empty value.
    TMBValue context = protocol->hasDataProducerContext() ? protocol->dataProducerContext() : TMBValue();
    return TMBSourceDataProducer::dataProducerWithDataByteLength(byteLength(), protocol, context);
}
