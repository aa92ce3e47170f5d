#pragma once
// The preamble: volume recognition, descriptors, integrity, anchor, metadata file and the directory
// area with every file entry; it starts at sector 0.
#include "TMBVirtualUDFVolumeAmble.h"

class TMBVirtualUDFVolumePreamble : public TMBVirtualUDFVolumeAmble {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFVolumePreamble, TMBVirtualUDFVolumeAmble)
public:
    static TMBRef<TMBVirtualUDFVolumePreamble> volumePreambleInVolume(TMBVirtualUDFVolume* volume);

    TMBVirtualUDFVolumePreamble* asVolumePreamble() override { return this; }
    bool hasSectorOffset() const override { return true; }
    TMBRef<TMBDataProducer> sectorDataProducer() override { return makeAmbleProducer(true); }
};
