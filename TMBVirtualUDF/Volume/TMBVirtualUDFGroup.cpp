/*
 * Creates groups and edits their ordered lists of children. The list edits go through
 * TMBVirtualUDFTreeEditor with groupTree as the tree to work on, so the node links are changed
 * there and not here. A group created for a parent takes over the parent's volume and is appended
 * behind the existing children.
 */
#include "TMBVirtualUDFGroup.h"

#include "TMBFormat.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFTreeEditor.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFGroup)

TMBRef<TMBVirtualUDFGroup> TMBVirtualUDFGroup::groupWithGroupName(const std::string& name,
                                                                  TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFGroup> group = createWithRootObject<TMBVirtualUDFGroup>(rootOf(volume));
    // Initialisation refuses a name that contains "/", and the caller then gets null instead of a
    // half-initialised group.
    if (!group->initWithVolume(volume, name, TMBVirtualUDFMessage::nodeTypeGroup)) return nullptr;
    return group;
}

TMBRef<TMBVirtualUDFGroup> TMBVirtualUDFGroup::groupWithGroupName(const std::string& name,
                                                                  TMBVirtualUDFGroup* parent) {
    TMBRef<TMBVirtualUDFGroup> group = groupWithGroupName(name, parent->volume().get());
    // The current count is the append position: with three children the new group goes in at index
    // 3. A refused name leaves the parent untouched.
    if (group) parent->insertObjectInGroupChildrenAtIndex(group, parent->countOfGroupChildren());
    return group;
}

void TMBVirtualUDFGroup::insertObjectInGroupChildrenAtIndex(const TMBRef<TMBVirtualUDFNode>& child,
                                                            std::size_t index) {
    TMBVirtualUDFTreeEditor::insert(TMBVirtualUDFTreeEditor::groupTree, this, child.get(), index);
}

void TMBVirtualUDFGroup::replaceObjectInGroupChildrenAtIndex(std::size_t index,
                                                             const TMBRef<TMBVirtualUDFNode>& child) {
    TMBVirtualUDFTreeEditor::replace(TMBVirtualUDFTreeEditor::groupTree, this, index, child.get());
}

void TMBVirtualUDFGroup::removeObjectFromGroupChildrenAtIndex(std::size_t index) {
    TMBVirtualUDFTreeEditor::remove(TMBVirtualUDFTreeEditor::groupTree, this, index);
}

// Takes the node instead of its index; setGroupParent uses this to detach a node from its old
// group.
void TMBVirtualUDFGroup::removeGroupChild(TMBVirtualUDFNode* child) {
    TMBVirtualUDFTreeEditor::removeItem(TMBVirtualUDFTreeEditor::groupTree, this, child);
}

std::string TMBVirtualUDFGroup::description() const {
    std::string text = baseDescription();
    std::size_t count = countOfGroupChildren();
    // Lists direct children only, without descending into nested groups.
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFNode> child = objectInGroupChildrenAtIndex(i);
        text += TMBFormat("\n+Child: %@ Name: %@", pointerText(child->immutableSelf()), child->nodeName());
    }
    return text;
}
