/*
 * Builds the nameless node that marks the volume's end, giving it postamble placement so that it
 * is not treated as part of the file data.
 */
#include "TMBVirtualUDFVolumeBreak.h"

#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumeBreak)

TMBRef<TMBVirtualUDFVolumeBreak> TMBVirtualUDFVolumeBreak::volumeBreakInVolume(TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFVolumeBreak> node = createWithRootObject<TMBVirtualUDFVolumeBreak>(rootOf(volume));
    node->initWithVolume(volume, std::string(), TMBVirtualUDFMessage::nodeTypeVolumeEnd);
    node->setNodePlacement(placementPostamble);
    return node;
}
