/*
 * Handles the parent link and output name of a file tree node. The parent is the inverse of the
 * directory's children array, so moving a node means editing the children of the old and new
 * directories.
 */
#include "TMBVirtualUDFChild.h"

#include "TMBFormat.h"
#include "TMBVirtualUDFDirectory.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFChild)

TMBRef<TMBVirtualUDFDirectory> TMBVirtualUDFChild::directoryParent() const {
    return directoryParentPropertySlot().property(*this).valueForMutability(isMutable()).object<TMBVirtualUDFDirectory>();
}

std::string TMBVirtualUDFChild::outputNodeName() const {
    const TMBValue& stored = outputNodeNamePropertySlot().property(*this).valueForMutability(isMutable());
    return stored.isString() ? stored.stringValue() : nodeName();
}

void TMBVirtualUDFChild::setOutputNodeName(const std::string& outputNodeName) {
    // Storing nothing instead of a copy lets the output name follow later changes of the node
    // name.
    if (outputNodeName.empty() || outputNodeName == nodeName()) setPrimitiveValue(TMBValue(), "outputNodeName");
    else setPrimitiveValue(TMBValue(outputNodeName), "outputNodeName");
}

void TMBVirtualUDFChild::setDirectoryParent(TMBVirtualUDFDirectory* directory) {
    TMBRef<TMBVirtualUDFChild> self = mutableTwin();
    // Removal comes before the new index is read, so setting the same parent again moves the child
    // to the end. A null directory just detaches it.
    if (TMBRef<TMBVirtualUDFDirectory> old = directoryParent()) old->removeDirectoryChild(self.get());
    if (directory) directory->insertObjectInDirectoryChildrenAtIndex(self, directory->countOfDirectoryChildren());
}

std::string TMBVirtualUDFChild::childDescription() const {
    TMBRef<TMBVirtualUDFDirectory> parent = directoryParent();
    return TMBFormat("%@ Bytes: %qu Parent: %@%@", baseDescription(), byteLength(),
                     pointerText(parent ? parent->immutableSelf() : nullptr), isImaginary() ? " (imaginary)" : "");
}

std::string TMBVirtualUDFChild::description() const { return childDescription(); }
