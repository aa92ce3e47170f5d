/*
 * Builds display groups that stand for an existing node and collect other nodes in the order they
 * are appended. The original and the children are non-owning references, so a group does not keep
 * them alive.
 */
#include "TMBVirtualUDFDisplayGroup.h"

#include "TMBFormat.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFDisplayGroup)

TMBRef<TMBVirtualUDFDisplayGroup> TMBVirtualUDFDisplayGroup::displayGroupWithNode(TMBVirtualUDFNode* node) {
    if (!node) return nullptr;
    TMBVirtualUDFVolume* volume = node->volume().get();
    TMBRef<TMBVirtualUDFDisplayGroup> group = createWithRootObject<TMBVirtualUDFDisplayGroup>(rootOf(volume));
    if (!group->initWithVolume(volume, node->nodeName(), TMBVirtualUDFMessage::nodeTypeGroup)) return nullptr;
    // The mutable twin is stored, as appendChild does for children; descriptions convert back to
    // the immutable self.
    group->setOriginalNode(node->mutableTwin());
    return group;
}

void TMBVirtualUDFDisplayGroup::appendChild(TMBVirtualUDFNode* node) {
    insertObjectInGroupChildrenAtIndex(node->mutableTwin(), countOfGroupChildren());
}

// Stops at the first child that is not a link. An empty group, or one holding nothing but links,
// gives false.
bool TMBVirtualUDFDisplayGroup::holdsPlacedNodes() const {
    std::size_t count = countOfGroupChildren();
    for (std::size_t i = 0; i < count; ++i)
        if (!objectInGroupChildrenAtIndex(i)->asDisplayLink()) return true;
    return false;
}

std::string TMBVirtualUDFDisplayGroup::description() const {
    TMBRef<TMBVirtualUDFNode> original = originalNode();
    std::string text = TMBFormat("%@ Original: %@", baseDescription(), pointerText(original ? original->immutableSelf() : nullptr));
    std::size_t count = countOfGroupChildren();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFNode> child = objectInGroupChildrenAtIndex(i);
        text += TMBFormat("\n+Child: %@ Name: %@", pointerText(child->immutableSelf()), child->nodeName());
    }
    return text;
}
