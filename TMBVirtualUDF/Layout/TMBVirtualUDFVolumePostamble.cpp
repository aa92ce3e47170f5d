#include "TMBVirtualUDFVolumePostamble.h"

#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumePostamble)

TMBRef<TMBVirtualUDFVolumePostamble> TMBVirtualUDFVolumePostamble::volumePostambleInVolume(TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFVolumePostamble> node = createWithRootObject<TMBVirtualUDFVolumePostamble>(rootOf(volume));
    node->initWithVolume(volume, std::string(), "s.00027");
    node->setNodePlacement(placementPostamble);
    return node;
}
