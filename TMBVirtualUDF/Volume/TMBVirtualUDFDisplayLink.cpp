/*
 * Creates a nameless link node whose original is the mutable twin of the given node. Links are
 * refused as targets, so a link made here leads to its node in one step.
 */
#include "TMBVirtualUDFDisplayLink.h"

#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFDisplayLink)

TMBRef<TMBVirtualUDFDisplayLink> TMBVirtualUDFDisplayLink::displayLinkWithNode(TMBVirtualUDFNode* node) {
    if (!node || node->asDisplayLink()) return nullptr;
    TMBVirtualUDFVolume* volume = node->volume().get();
    TMBRef<TMBVirtualUDFDisplayLink> link = createWithRootObject<TMBVirtualUDFDisplayLink>(rootOf(volume));
    if (!link->initWithVolume(volume, std::string(), TMBVirtualUDFMessage::nodeTypeLink)) return nullptr;
    link->setOriginalNode(node->mutableTwin());
    return link;
}
