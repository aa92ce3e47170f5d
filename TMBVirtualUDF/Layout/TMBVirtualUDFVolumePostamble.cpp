/*
 * Builds the nameless postamble node with postamble placement; no bytes are made here, they come
 * from the producer requested later through the shared amble base class.
 */
#include "TMBVirtualUDFVolumePostamble.h"

#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumePostamble)

TMBRef<TMBVirtualUDFVolumePostamble> TMBVirtualUDFVolumePostamble::volumePostambleInVolume(TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFVolumePostamble> node = createWithRootObject<TMBVirtualUDFVolumePostamble>(rootOf(volume));
    node->initWithVolume(volume, std::string(), TMBVirtualUDFMessage::nodeTypePostamble);
    node->setNodePlacement(placementPostamble);
    return node;
}
