#pragma once
// The postamble: metadata mirror, reserve descriptors and the closing anchors; it also ends the
// physical partition.
#include "TMBVirtualUDFVolumeAmble.h"

class TMBVirtualUDFVolumePostamble : public TMBVirtualUDFVolumeAmble {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFVolumePostamble, TMBVirtualUDFVolumeAmble)
public:
    static TMBRef<TMBVirtualUDFVolumePostamble> volumePostambleInVolume(TMBVirtualUDFVolume* volume);

    TMB_PROPERTY(uint32_t, partitionDataSectorEnd, PartitionDataSectorEnd)

    TMBVirtualUDFVolumePostamble* asVolumePostamble() override { return this; }
    TMBRef<TMBDataProducer> sectorDataProducer() override { return makeAmbleProducer(false); }
};
