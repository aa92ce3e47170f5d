#pragma once
// A group of the display tree that the arrangement builds for the file layout list: the placed
// nodes of one group or directory, in placement order, with their overall extent.
#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFDisplayGroup : public TMBVirtualUDFNode {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFDisplayGroup, TMBVirtualUDFNode)
public:
    // Named like the node, original set; null when the node is null.
    static TMBRef<TMBVirtualUDFDisplayGroup> displayGroupWithNode(TMBVirtualUDFNode* node);

    TMB_OBJECT_PROPERTY(TMBVirtualUDFNode, originalNode, OriginalNode, TMBProperty::nonOwning)
    TMB_ARRAY_PROPERTY(TMBVirtualUDFNode, groupChildren, GroupChildren, TMBProperty::transient | TMBProperty::nonOwning)

    TMBVirtualUDFDisplayGroup* asDisplayGroup() override { return this; }
    void appendChild(TMBVirtualUDFNode* node);
    // True when some child is not a display link.
    bool holdsPlacedNodes() const;

    std::string description() const override;
};
