/*
 * Edits the directory tree and the group tree of a virtual volume through one set of routines,
 * with the differences between the trees held in two tables of functions and keys. Insertion and
 * replacement first check the item, then change the child list and bring the volume's path
 * dictionaries into line. Paths are registered after a node is linked and unregistered before it
 * is unlinked, because both steps climb the parent links to the tree's root.
 */
#include "TMBVirtualUDFTreeEditor.h"

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFVolume.h"

namespace {

const char* const editorClass = "TMBVirtualUDFTreeEditor";

// A node that is no directory child yields null, which ends an upward walk in the same way as a
// root does.
TMBVirtualUDFNode* directoryParentOf(TMBVirtualUDFNode* item) {
    TMBVirtualUDFChild* child = item->asChild();
    return child ? child->directoryParent().get() : nullptr;
}
TMBVirtualUDFNode* groupParentOf(TMBVirtualUDFNode* item) { return item->groupParent().get(); }

}  // namespace

// The initialisers are positional, so they must follow the field order of Tree. The path functions
// can use asDirectory unchecked because they receive only nodes that pathNodeOf returned.
const TMBVirtualUDFTreeEditor::Tree TMBVirtualUDFTreeEditor::directoryTree = {
    "directoryChildren",
    [](TMBVirtualUDFNode* item) { return item->asChild() != nullptr; },
    directoryParentOf,
    [](TMBVirtualUDFNode* item) -> TMBVirtualUDFNode* { return item->asDirectory(); },
    [](TMBVirtualUDFVolume* volume, TMBVirtualUDFNode* node) { volume->buildPathForDirectory(node->asDirectory()); },
    [](TMBVirtualUDFVolume* volume, TMBVirtualUDFNode* node) { volume->removePathForDirectory(node->asDirectory()); },
    [](TMBVirtualUDFVolume* volume) -> TMBVirtualUDFNode* { return volume->rootDirectory().get(); },
    "insertObject:inDirectoryChildrenAtIndex:",
    "replaceObjectInDirectoryChildrenAtIndex:withObject:"};

// Accepts every node, as groupParent is available on the node itself; only groups carry a path
// here.
const TMBVirtualUDFTreeEditor::Tree TMBVirtualUDFTreeEditor::groupTree = {
    "groupChildren",
    [](TMBVirtualUDFNode*) { return true; },
    groupParentOf,
    [](TMBVirtualUDFNode* item) -> TMBVirtualUDFNode* { return item->asGroup(); },
    [](TMBVirtualUDFVolume* volume, TMBVirtualUDFNode* node) { volume->buildPathForGroup(node->asGroup()); },
    [](TMBVirtualUDFVolume* volume, TMBVirtualUDFNode* node) { volume->removePathForGroup(node->asGroup()); },
    [](TMBVirtualUDFVolume* volume) -> TMBVirtualUDFNode* { return volume->rootGroup().get(); },
    "insertObject:inGroupChildrenAtIndex:",
    "replaceObjectInGroupChildrenAtIndex:withObject:"};

// The tests run from cheap to costly, and the null test has to come first because the later ones
// dereference the item. Nothing has been changed yet when one of them fails.
void TMBVirtualUDFTreeEditor::check(const Tree& tree, TMBVirtualUDFNode* receiver, TMBVirtualUDFNode* item,
                                    const char* operation, bool isReplacement) {
    const char* role = isReplacement ? "replacement" : "inserted";
    if (!item || !tree.acceptsItem(item))
        TMB_FAIL(receiver->className(), operation, TMBFormat("Wrong class for %@ item", role));
    if (item->volume().get() != receiver->volume().get())
        TMB_FAIL(receiver->className(), operation, TMBFormat("Wrong volume %@ item", role));
    if (tree.parentOf(item))
        TMB_FAIL(receiver->className(), operation,
                 isReplacement ? "Cannot replace item with already inserted item" : "Cannot insert already inserted item");
    // The walk starts at the receiver itself, so inserting a node into itself is caught too. If
    // detached A holds B, inserting A into B visits B, then A, and stops there.
    for (TMBVirtualUDFNode* walk = receiver; walk; walk = tree.parentOf(walk)) {
        if (walk->mutableSelf() == item->mutableSelf())
            TMB_FAIL(receiver->className(), operation,
                     isReplacement ? "Replacement item would create loop" : "Inserted item would create loop");
    }
}

// Both sides are compared through mutableSelf, so the test does not depend on which instance of an
// object the walk meets. A node without a volume, or a volume without that root, counts as
// detached.
bool TMBVirtualUDFTreeEditor::isAttached(const Tree& tree, TMBVirtualUDFNode* node) {
    TMBRef<TMBVirtualUDFVolume> volume = node->volume();
    TMBVirtualUDFNode* root = volume ? tree.treeRoot(volume.get()) : nullptr;
    if (!root) return false;
    for (TMBVirtualUDFNode* walk = node; walk; walk = tree.parentOf(walk))
        if (walk->mutableSelf() == root->mutableSelf()) return true;
    return false;
}

// Items without a path, such as files, are passed over. A subtree built while detached registers
// nothing; once its top is inserted below the root, buildPath covers the whole subtree.
void TMBVirtualUDFTreeEditor::registerPath(const Tree& tree, TMBVirtualUDFNode* item) {
    TMBVirtualUDFNode* pathNode = tree.pathNodeOf(item);
    if (!pathNode || !isAttached(tree, pathNode)) return;
    TMBRef<TMBVirtualUDFVolume> volume = item->volume();
    if (!volume) TMB_FAIL(editorClass, "registerPath", "Node without volume");
    tree.buildPath(volume.get(), pathNode);
}

void TMBVirtualUDFTreeEditor::unregisterPath(const Tree& tree, TMBVirtualUDFNode* item) {
    TMBVirtualUDFNode* pathNode = tree.pathNodeOf(item);
    if (!pathNode || !isAttached(tree, pathNode)) return;
    TMBRef<TMBVirtualUDFVolume> volume = item->volume();
    if (!volume) TMB_FAIL(editorClass, "unregisterPath", "Node without volume");
    tree.removePath(volume.get(), pathNode);
}

void TMBVirtualUDFTreeEditor::insert(const Tree& tree, TMBVirtualUDFNode* receiver, TMBVirtualUDFNode* item,
                                     std::size_t index) {
    check(tree, receiver, item, tree.insertOperation, false);
    receiver->insertPrimitiveObject(TMBValue(item->mutableSelf()), tree.childrenKey, index);
    registerPath(tree, item);
}

void TMBVirtualUDFTreeEditor::replace(const Tree& tree, TMBVirtualUDFNode* receiver, std::size_t index,
                                      TMBVirtualUDFNode* item) {
    check(tree, receiver, item, tree.replaceOperation, true);
    TMBRef<TMBVirtualUDFNode> old = TMBCast<TMBVirtualUDFNode>(receiver->primitiveObjectInKey(tree.childrenKey, index).objectValue());
    // The old item gives up its paths before the new one claims its own. Replacing one directory
    // "BDMV" by another "BDMV" would otherwise fail on a key already in the dictionary.
    if (old) unregisterPath(tree, old.get());
    receiver->replacePrimitiveObjectInKey(tree.childrenKey, index, TMBValue(item->mutableSelf()));
    registerPath(tree, item);
}

void TMBVirtualUDFTreeEditor::remove(const Tree& tree, TMBVirtualUDFNode* receiver, std::size_t index) {
    TMBRef<TMBVirtualUDFNode> old = TMBCast<TMBVirtualUDFNode>(receiver->primitiveObjectInKey(tree.childrenKey, index).objectValue());
    // Has to precede the removal: once the parent link is gone, isAttached would answer false and
    // the dictionary would keep the stale paths.
    if (old) unregisterPath(tree, old.get());
    receiver->removePrimitiveObjectFromKey(tree.childrenKey, index);
}

void TMBVirtualUDFTreeEditor::removeItem(const Tree& tree, TMBVirtualUDFNode* receiver, TMBVirtualUDFNode* item) {
    std::size_t count = receiver->primitiveCountOfKey(tree.childrenKey);
    // The count can be read once because the loop returns right after the first removal.
    for (std::size_t i = 0; i < count; ++i) {
        auto* child = dynamic_cast<TMBTransactionObject*>(receiver->primitiveObjectInKey(tree.childrenKey, i).objectValue().get());
        if (child && child->mutableSelf() == item->mutableSelf()) {
            remove(tree, receiver, i);
            return;
        }
    }
}
