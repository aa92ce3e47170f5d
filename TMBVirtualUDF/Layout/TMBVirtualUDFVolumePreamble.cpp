/*
 * Creates the node for a volume's preamble in the same object tree as the volume. It gets an empty
 * name and the preamble node type, and is then placed in the preamble.
 */
#include "TMBVirtualUDFVolumePreamble.h"

#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolumePreamble)

TMBRef<TMBVirtualUDFVolumePreamble> TMBVirtualUDFVolumePreamble::volumePreambleInVolume(TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFVolumePreamble> node = createWithRootObject<TMBVirtualUDFVolumePreamble>(rootOf(volume));
    node->initWithVolume(volume, std::string(), TMBVirtualUDFMessage::nodeTypePreamble);
    node->setNodePlacement(placementPreamble);
    return node;
}
