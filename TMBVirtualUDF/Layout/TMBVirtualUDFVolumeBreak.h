#pragma once
// The end of the volume: its sector start is the volume's total number of sectors.
#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFVolumeBreak : public TMBVirtualUDFNode {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFVolumeBreak, TMBVirtualUDFNode)
public:
    static TMBRef<TMBVirtualUDFVolumeBreak> volumeBreakInVolume(TMBVirtualUDFVolume* volume);
    TMBVirtualUDFVolumeBreak* asVolumeBreak() override { return this; }
};
