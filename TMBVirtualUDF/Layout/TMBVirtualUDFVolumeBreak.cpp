#include "TMBVirtualUDFVolumeBreak.h"

#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumeBreak)

TMBRef<TMBVirtualUDFVolumeBreak> TMBVirtualUDFVolumeBreak::volumeBreakInVolume(TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFVolumeBreak> node = createWithRootObject<TMBVirtualUDFVolumeBreak>(rootOf(volume));
    node->initWithVolume(volume, std::string(), "s.00026");
    node->setNodePlacement(placementPostamble);
    return node;
}
