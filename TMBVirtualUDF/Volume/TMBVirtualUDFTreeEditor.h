#pragma once
// Checked insertion, replacement and removal of children in the two trees of a virtual volume (the
// directory tree and the group tree), keeping the volume's path dictionaries in step.
#include <cstddef>
#include <string>

#include "TMBVirtualUDFNode.h"

class TMBVirtualUDFVolume;

class TMBVirtualUDFTreeEditor {
public:
    struct Tree {
        const char* childrenKey;   // "directoryChildren" or "groupChildren"
        bool (*acceptsItem)(TMBVirtualUDFNode* item);
        TMBVirtualUDFNode* (*parentOf)(TMBVirtualUDFNode* item);
        // The item when it carries a path in this tree (a directory, a group), else null.
        TMBVirtualUDFNode* (*pathNodeOf)(TMBVirtualUDFNode* item);
        // Registers the paths of a subtree with the volume / removes them and clears them.
        void (*buildPath)(TMBVirtualUDFVolume* volume, TMBVirtualUDFNode* node);
        void (*removePath)(TMBVirtualUDFVolume* volume, TMBVirtualUDFNode* node);
        // The root of this tree in a volume.
        TMBVirtualUDFNode* (*treeRoot)(TMBVirtualUDFVolume* volume);
        const char* insertOperation;
        const char* replaceOperation;
    };
    static const Tree directoryTree;
    static const Tree groupTree;

    static void insert(const Tree& tree, TMBVirtualUDFNode* receiver, TMBVirtualUDFNode* item, std::size_t index);
    static void replace(const Tree& tree, TMBVirtualUDFNode* receiver, std::size_t index, TMBVirtualUDFNode* item);
    static void remove(const Tree& tree, TMBVirtualUDFNode* receiver, std::size_t index);
    // Removes the item by identity (nothing when it is not a child).
    static void removeItem(const Tree& tree, TMBVirtualUDFNode* receiver, TMBVirtualUDFNode* item);

private:
    static void check(const Tree& tree, TMBVirtualUDFNode* receiver, TMBVirtualUDFNode* item, const char* operation,
                      bool isReplacement);
    static void registerPath(const Tree& tree, TMBVirtualUDFNode* item);
    static void unregisterPath(const Tree& tree, TMBVirtualUDFNode* item);
    // Whether the node hangs below the tree's root (only such nodes have registered paths).
    static bool isAttached(const Tree& tree, TMBVirtualUDFNode* node);
};
