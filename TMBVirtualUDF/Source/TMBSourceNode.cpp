/*
 * Keeps a node's links to its volume and parent, and handles renaming. The stored original name
 * doubles as the mark of a renamed node: it is a string while the node is renamed and an empty
 * value otherwise.
 */
#include "TMBSourceNode.h"

#include "TMBSourceDirectory.h"
#include "TMBSourceVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceNode)

void TMBSourceNode::initWithVolume(TMBSourceVolume& volume, const std::string& nodeName) {
    setPrimitiveValue(TMBValue(&volume), "volume");
    setPrimitiveNodeName(nodeName);
}

TMBRef<TMBSourceVolume> TMBSourceNode::volume() const { return primitiveObjectForKey<TMBSourceVolume>("volume"); }

TMBRef<TMBSourceDirectory> TMBSourceNode::parentDirectory() const {
    return primitiveObjectForKey<TMBSourceDirectory>("parentDirectory");
}

std::string TMBSourceNode::originalNodeName() const {
    const TMBValue original = primitiveValueForKey("originalNodeName");
    return original.isString() ? original.stringValue() : nodeName();
}

// The original name is read before anything changes, so repeated renames stay relative to it: "A"
// renamed to "B" and then "C" still has "A" as its original. Passing "A" or null afterwards
// restores "A" and clears the stored value.
void TMBSourceNode::replaceNodeNameWithName(const std::string* name) {
    const std::string original = originalNodeName();
    if (name && *name != original) {
        setPrimitiveValue(TMBValue(original), "originalNodeName");
        setPrimitiveNodeName(*name);
    } else {
        setPrimitiveNodeName(original);
        setPrimitiveValue(TMBValue(), "originalNodeName");
    }
}
