#pragma once
// An entry of the display tree that shows a node placed elsewhere (a file reached from two groups).
#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFDisplayLink : public TMBVirtualUDFNode {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFDisplayLink, TMBVirtualUDFNode)
public:
    // No name, original set; null for a null node or a link.
    static TMBRef<TMBVirtualUDFDisplayLink> displayLinkWithNode(TMBVirtualUDFNode* node);

    TMB_OBJECT_PROPERTY(TMBVirtualUDFNode, originalNode, OriginalNode, TMBProperty::nonOwning)

    TMBVirtualUDFDisplayLink* asDisplayLink() override { return this; }
};
