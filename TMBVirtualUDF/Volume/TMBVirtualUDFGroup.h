#pragma once
// A group of the virtual volume's layout tree: its children decide in which order file data follows
// on the disc; the volume finds it under its path.
#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFGroup : public TMBVirtualUDFNode {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFGroup, TMBVirtualUDFNode)
public:
    static TMBRef<TMBVirtualUDFGroup> groupWithGroupName(const std::string& name, TMBVirtualUDFVolume* volume);
    // Creates the group and appends it to the parent group.
    static TMBRef<TMBVirtualUDFGroup> groupWithGroupName(const std::string& name, TMBVirtualUDFGroup* group);

    TMB_PROPERTY_READONLY(std::string, groupPath, GroupPath)
    TMB_ARRAY_PROPERTY_READONLY(TMBVirtualUDFNode, groupChildren, GroupChildren, TMBProperty::inverse("groupParent"))

    TMBVirtualUDFGroup* asGroup() override { return this; }

    void insertObjectInGroupChildrenAtIndex(const TMBRef<TMBVirtualUDFNode>& child, std::size_t index);
    void replaceObjectInGroupChildrenAtIndex(std::size_t index, const TMBRef<TMBVirtualUDFNode>& child);
    void removeObjectFromGroupChildrenAtIndex(std::size_t index);
    void removeGroupChild(TMBVirtualUDFNode* child);

    std::string description() const override;
};
