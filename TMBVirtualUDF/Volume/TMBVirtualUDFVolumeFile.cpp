/*
 * Makes a file node whose content is the complete image of another virtual volume. The overload
 * taking a volume checks its input and sets up the node; the one taking a directory calls it and
 * then links the result into the tree. The inner volume and the encryption flag stored at creation
 * are what byteDataProducer later uses to fetch the image.
 */
#include "TMBVirtualUDFVolumeFile.h"

#include "TMBDigestDataProducer.h"
#include "TMBFailure.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumeFile)

TMBRef<TMBVirtualUDFVolume> TMBVirtualUDFVolumeFile::virtualVolume() const {
    return primitiveObjectForKey<TMBVirtualUDFVolume>("virtualVolume");
}

TMBRef<TMBVirtualUDFVolumeFile> TMBVirtualUDFVolumeFile::fileWithVirtualVolume(TMBVirtualUDFVolume* virtualVolume,
                                                                               const std::string& fileName,
                                                                               bool encryption,
                                                                               TMBVirtualUDFVolume* volume) {
    // A missing volume gives a null result, while the same volume in both roles fails, because its
    // image would have to contain itself.
    if (!virtualVolume || !volume) return nullptr;
    if (virtualVolume->mutableSelf() == volume->mutableSelf())
        TMB_FAIL("TMBVirtualUDFVolumeFile", "fileWithVirtualVolume:fileName:encryption:inVolume:",
                 "Cannot use virtual volume as own file");
    TMBRef<TMBVirtualUDFVolumeFile> file = createWithRootObject<TMBVirtualUDFVolumeFile>(rootOf(volume));
    if (!file->initWithVolume(volume, fileName, TMBVirtualUDFMessage::nodeTypeFile)) return nullptr;
    file->setPrimitiveValue(TMBValue(virtualVolume->mutableTwin()), "virtualVolume");
    file->setAreTransportStreamsEncrypted(encryption);
    // Widened before multiplying: 3,000,000 sectors of 2048 bytes make 6,144,000,000 bytes, more
    // than 32 bits can hold.
    file->setByteLength(uint64_t{virtualVolume->totalSectors()} * sectorSize);
    return file;
}

TMBRef<TMBVirtualUDFVolumeFile> TMBVirtualUDFVolumeFile::fileWithVirtualVolume(TMBVirtualUDFVolume* virtualVolume,
                                                                               const std::string& fileName,
                                                                               bool encryption,
                                                                               TMBVirtualUDFDirectory* directory) {
    // The directory must not be null. A null file is passed on and leaves the directory unchanged.
    TMBRef<TMBVirtualUDFVolumeFile> file = fileWithVirtualVolume(virtualVolume, fileName, encryption,
                                                                 directory->volume().get());
    if (file) directory->insertObjectInDirectoryChildrenAtIndex(file, directory->countOfDirectoryChildren());
    return file;
}

TMBRef<TMBDataProducer> TMBVirtualUDFVolumeFile::byteDataProducer() {
    TMBRef<TMBVirtualUDFVolume> inner = virtualVolume();
    if (!inner) return nullptr;
    TMBRef<TMBDataProducer> image = inner->dataProducerWithEncryption(areTransportStreamsEncrypted());
    // The length comes from the image producer itself, not from the byte length stored at
    // creation.
    return TMBDigestDataProducer::dataProducerWithDataByteLength(image->dataByteLength(), image);
}
