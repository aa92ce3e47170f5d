#pragma once
// A file whose content is the whole image of another virtual volume (an image inside the image),
// read through a digest producer so that the inner image's SHA-1 is known once it is written.
#include "TMBVirtualUDFFile.h"

class TMBVirtualUDFVolumeFile : public TMBVirtualUDFFile {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFVolumeFile, TMBVirtualUDFFile)
public:
    static TMBRef<TMBVirtualUDFVolumeFile> fileWithVirtualVolume(TMBVirtualUDFVolume* virtualVolume,
                                                                 const std::string& fileName, bool encryption,
                                                                 TMBVirtualUDFVolume* volume);
    // Creates the file and appends it to the directory.
    static TMBRef<TMBVirtualUDFVolumeFile> fileWithVirtualVolume(TMBVirtualUDFVolume* virtualVolume,
                                                                 const std::string& fileName, bool encryption,
                                                                 TMBVirtualUDFDirectory* directory);

    TMB_PROPERTY(bool, areTransportStreamsEncrypted, AreTransportStreamsEncrypted)
    TMB_DECLARE_PROPERTY(TMBValue, virtualVolume, TMBProperty::notCopied)
    TMBRef<TMBVirtualUDFVolume> virtualVolume() const;

    TMBVirtualUDFVolumeFile* asVolumeFile() override { return this; }

    // A digest producer over the inner volume's data producer.
    TMBRef<TMBDataProducer> byteDataProducer() override;
};
