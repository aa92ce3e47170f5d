#pragma once
// The layer break of a dual-layer volume: a node of length 0 in the root group, optionally at a
// fixed sector offset.
#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFLayerBreak : public TMBVirtualUDFNode {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFLayerBreak, TMBVirtualUDFNode)
public:
    static TMBRef<TMBVirtualUDFLayerBreak> layerBreakInVolume(TMBVirtualUDFVolume* volume);

    TMBVirtualUDFLayerBreak* asLayerBreak() override { return this; }
    bool canSetSectorOffset() const override { return true; }
    void setSectorLength(uint32_t sectorLength) override;
};
