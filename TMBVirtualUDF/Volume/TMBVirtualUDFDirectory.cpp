/*
 * Creates directories and edits their ordered lists of children. Changes to a list go through
 * TMBVirtualUDFTreeEditor with the directoryTree selector, while lookup and description read the
 * list directly. A new directory is first initialized with its volume and name, and then appended
 * to a parent if one was given.
 */
#include "TMBVirtualUDFDirectory.h"

#include <strings.h>

#include "TMBFormat.h"
#include "TMBVirtualUDFMessage.h"
#include "TMBVirtualUDFTreeEditor.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFDirectory)

TMBRef<TMBVirtualUDFDirectory> TMBVirtualUDFDirectory::directoryWithDirectoryName(const std::string& name,
                                                                                  TMBVirtualUDFVolume* volume) {
    TMBRef<TMBVirtualUDFDirectory> directory = createWithRootObject<TMBVirtualUDFDirectory>(rootOf(volume));
    // When initialization fails the new object is dropped and the caller gets null.
    if (!directory->initWithVolume(volume, name, TMBVirtualUDFMessage::nodeTypeDirectory)) return nullptr;
    return directory;
}

TMBRef<TMBVirtualUDFDirectory> TMBVirtualUDFDirectory::directoryWithDirectoryName(const std::string& name,
                                                                                  TMBVirtualUDFDirectory* parent) {
    // The parent supplies the volume, so it must not be null. The directory is inserted after it
    // has its name and volume, and a failed creation leaves the parent unchanged.
    TMBRef<TMBVirtualUDFDirectory> directory = directoryWithDirectoryName(name, parent->volume().get());
    if (directory) parent->insertObjectInDirectoryChildrenAtIndex(directory, parent->countOfDirectoryChildren());
    return directory;
}

TMBRef<TMBVirtualUDFChild> TMBVirtualUDFDirectory::childForNodeName(const std::string& name) const {
    std::size_t count = countOfDirectoryChildren();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFChild> child = objectInDirectoryChildrenAtIndex(i);
        // Compares node names, not output names, so a child stored as "Video" is found by "VIDEO"
        // even if it is written under another name. The scan is linear and does not descend into
        // subdirectories.
        if (strcasecmp(child->nodeName().c_str(), name.c_str()) == 0) return child;
    }
    return nullptr;
}

void TMBVirtualUDFDirectory::insertObjectInDirectoryChildrenAtIndex(const TMBRef<TMBVirtualUDFChild>& child,
                                                                    std::size_t index) {
    TMBVirtualUDFTreeEditor::insert(TMBVirtualUDFTreeEditor::directoryTree, this, child.get(), index);
}

void TMBVirtualUDFDirectory::replaceObjectInDirectoryChildrenAtIndex(std::size_t index,
                                                                     const TMBRef<TMBVirtualUDFChild>& child) {
    TMBVirtualUDFTreeEditor::replace(TMBVirtualUDFTreeEditor::directoryTree, this, index, child.get());
}

void TMBVirtualUDFDirectory::removeObjectFromDirectoryChildrenAtIndex(std::size_t index) {
    TMBVirtualUDFTreeEditor::remove(TMBVirtualUDFTreeEditor::directoryTree, this, index);
}

// Removes by identity of the child instead of by index, which is what setDirectoryParent needs
// when it detaches a node from its old parent.
void TMBVirtualUDFDirectory::removeDirectoryChild(TMBVirtualUDFChild* child) {
    TMBVirtualUDFTreeEditor::removeItem(TMBVirtualUDFTreeEditor::directoryTree, this, child);
}

std::string TMBVirtualUDFDirectory::description() const {
    std::string text = childDescription();
    std::size_t count = countOfDirectoryChildren();
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBVirtualUDFChild> child = objectInDirectoryChildrenAtIndex(i);
        // Lists direct children by pointer and name without calling their description, so printing
        // a directory does not recurse through the tree.
        text += TMBFormat("\n+Child: %@ Name: %@", pointerText(child->immutableSelf()), child->nodeName());
    }
    return text;
}
