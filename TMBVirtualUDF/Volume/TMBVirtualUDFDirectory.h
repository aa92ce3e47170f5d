#pragma once
// A directory of the virtual volume's file tree: its children in output order and its path, under
// which the volume finds it.
#include "TMBVirtualUDFChild.h"

class TMBVirtualUDFDirectory : public TMBVirtualUDFChild {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFDirectory, TMBVirtualUDFChild)
public:
    static TMBRef<TMBVirtualUDFDirectory> directoryWithDirectoryName(const std::string& name, TMBVirtualUDFVolume* volume);
    // Creates the directory and appends it to the parent.
    static TMBRef<TMBVirtualUDFDirectory> directoryWithDirectoryName(const std::string& name,
                                                                     TMBVirtualUDFDirectory* directory);

    TMB_PROPERTY_READONLY(std::string, directoryPath, DirectoryPath)
    TMB_ARRAY_PROPERTY_READONLY(TMBVirtualUDFChild, directoryChildren, DirectoryChildren, TMBProperty::inverse("directoryParent"))

    TMBVirtualUDFDirectory* asDirectory() override { return this; }

    // The first child whose node name equals the name, ignoring case.
    TMBRef<TMBVirtualUDFChild> childForNodeName(const std::string& name) const;

    void insertObjectInDirectoryChildrenAtIndex(const TMBRef<TMBVirtualUDFChild>& child, std::size_t index);
    void replaceObjectInDirectoryChildrenAtIndex(std::size_t index, const TMBRef<TMBVirtualUDFChild>& child);
    void removeObjectFromDirectoryChildrenAtIndex(std::size_t index);
    void removeDirectoryChild(TMBVirtualUDFChild* child);

    std::string description() const override;
};
