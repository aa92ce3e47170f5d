/*
 * Creates the layer break as a nameless node sharing the volume's root object, and keeps its
 * length out of callers' hands.
 */
#include "TMBVirtualUDFLayerBreak.h"

#include "TMBFailure.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFLayerBreak)

TMBRef<TMBVirtualUDFLayerBreak> TMBVirtualUDFLayerBreak::layerBreakInVolume(TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFLayerBreak> node = createWithRootObject<TMBVirtualUDFLayerBreak>(rootOf(volume));
    node->initWithVolume(volume, std::string(), TMBVirtualUDFMessage::nodeTypeLayerBreak);
    return node;
}

// The argument is ignored, so even setting 0 fails.
void TMBVirtualUDFLayerBreak::setSectorLength(uint32_t) {
    TMB_FAIL(className(), "setSectorLength:", "Cannot set layer break length");
}
