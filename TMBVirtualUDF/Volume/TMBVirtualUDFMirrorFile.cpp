/*
 * Lets an existing file appear a second time under a node of its own. The mirror copies the name
 * and length at the moment the original is set, but stores no bytes: each request for a byte
 * producer is passed on to the original.
 */
#include "TMBVirtualUDFMirrorFile.h"

#include "TMBDataProducer.h"
#include "TMBFormat.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFMirrorFile)

TMBRef<TMBVirtualUDFMirrorFile> TMBVirtualUDFMirrorFile::mirrorFileWithFile(TMBVirtualUDFFile* file) {
    TMBVirtualUDFVolume* volume = file->volume().get();
    TMBRef<TMBVirtualUDFMirrorFile> mirror = createWithRootObject<TMBVirtualUDFMirrorFile>(rootOf(volume));
    if (!mirror->initWithVolume(volume, file->nodeName(), TMBVirtualUDFMessage::nodeTypeMirrorFile)) return nullptr;
    // The byte length is first set here, since initWithVolume only fills in volume, name and type.
    mirror->setOriginalFile(file);
    return mirror;
}

TMBRef<TMBVirtualUDFMirrorFile> TMBVirtualUDFMirrorFile::mirrorFileWithFile(TMBVirtualUDFFile* file,
                                                                            TMBVirtualUDFDirectory* directory) {
    TMBRef<TMBVirtualUDFMirrorFile> mirror = mirrorFileWithFile(file);
    if (mirror) directory->insertObjectInDirectoryChildrenAtIndex(mirror, directory->countOfDirectoryChildren());
    return mirror;
}

void TMBVirtualUDFMirrorFile::setOriginalFile(TMBVirtualUDFFile* file) {
    setPrimitiveOriginalFile(file ? file->mutableTwin() : nullptr);
    // Clearing the original keeps the last copied name and length, while byteDataProducer then
    // returns null.
    if (!file) return;
    setNodeName(file->nodeName());
    // Goes through the file's setter and not the bare property, so the sector length follows the
    // byte length.
    setByteLength(file->byteLength());
}

TMBRef<TMBDataProducer> TMBVirtualUDFMirrorFile::byteDataProducer() {
    TMBRef<TMBVirtualUDFFile> original = originalFile();
    return original ? original->byteDataProducer() : nullptr;
}

std::string TMBVirtualUDFMirrorFile::description() const {
    TMBRef<TMBVirtualUDFFile> original = originalFile();
    return fileDescription() + TMBFormat(" Original: %@", pointerText(original ? original->immutableSelf() : nullptr));
}
