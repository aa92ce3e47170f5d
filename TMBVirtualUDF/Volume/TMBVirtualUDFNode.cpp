/*
 * Holds what the nodes of a volume share: initialisation, the fixed sector offset, moving between
 * groups and the sort orders. A fixed offset consists of a number and a flag; setSectorOffset
 * writes both, setHasSectorOffset only the flag. Moves between groups run through the groups'
 * child lists, not through a direct write of the parent.
 */
#include "TMBVirtualUDFNode.h"

#include <strings.h>

#include "TMBFailure.h"
#include "TMBTransactionRootObject.h"
#include "TMBFormat.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFStrings.h"
#include "TMBVirtualUDFVolume.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFNode)

const TMBTransactionObject* TMBVirtualUDFNode::rootOf(TMBVirtualUDFVolume* volume) {
    return volume ? volume->mutableRootObject() : nullptr;
}

bool TMBVirtualUDFNode::initWithVolume(TMBVirtualUDFVolume* volume, const std::string& nodeName,
                                       TMBVirtualUDFMessage::Key nodeType) {
    // Checked before anything is written, so a refused node has received no volume, name or type
    // from this call.
    if (nodeName.find('/') != std::string::npos) return false;
    setVolume(volume ? volume->mutableTwin() : nullptr);
    setNodeName(nodeName);
    setNodeType(TMBVirtualUDFStrings::text(nodeType));
    return true;
}

TMBRef<TMBVirtualUDFVolume> TMBVirtualUDFNode::volume() const {
    return volumePropertySlot().property(*this).valueForMutability(isMutable()).object<TMBVirtualUDFVolume>();
}

void TMBVirtualUDFNode::setVolume(const TMBRef<TMBVirtualUDFVolume>& volume) { setPrimitiveValue(TMBValue(volume), "volume"); }

bool TMBVirtualUDFNode::hasSectorOffset() const {
    // The class is asked first: a node that cannot carry an offset answers false whatever the
    // stored flag says.
    return canSetSectorOffset() && hasSectorOffsetPropertySlot().property(*this).valueForMutability(isMutable()).boolValue();
}

void TMBVirtualUDFNode::setSectorOffset(uint32_t sectorOffset) {
    if (!canSetSectorOffset()) TMB_FAIL(className(), "setSectorOffset:", "Cannot set sector offset for node");
    setPrimitiveSectorOffset(sectorOffset);
    // The flag, not the number, marks the offset as fixed, because sector 0 is a valid fixed
    // position too.
    setPrimitiveBool(true, "hasSectorOffset");
}

void TMBVirtualUDFNode::setHasSectorOffset(bool hasSectorOffset) {
    if (!canSetSectorOffset()) TMB_FAIL(className(), "setHasSectorOffset:", "Cannot set sector offset for node");
    setPrimitiveBool(hasSectorOffset, "hasSectorOffset");
}

void TMBVirtualUDFNode::setGroupParent(TMBVirtualUDFGroup* group) {
    TMBRef<TMBVirtualUDFNode> self = mutableTwin();
    // Leaving the old group comes before counting the new one. Moving A to the end of its own
    // group A, B, C first leaves B, C, then inserts at index 2 and gives B, C, A. A null group
    // only detaches the node.
    if (TMBRef<TMBVirtualUDFNode> old = groupParent()) {
        if (TMBVirtualUDFGroup* oldGroup = old->asGroup()) oldGroup->removeGroupChild(self.get());
    }
    if (group) group->insertObjectInGroupChildrenAtIndex(self, group->countOfGroupChildren());
}

namespace {
// Compares instead of subtracting, since an unsigned 3 - 5 wraps to a huge positive number.
int compareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
}  // namespace

int TMBVirtualUDFNode::compareUsingSectorStart(const TMBObject* other) const {
    auto* node = dynamic_cast<const TMBVirtualUDFNode*>(other);
    if (!node) return 0;
    // The length breaks ties: at start 100, an empty node sorts before one of 8 sectors.
    if (int c = compareNumbers(sectorStart(), node->sectorStart())) return c;
    return compareNumbers(sectorLength(), node->sectorLength());
}

int TMBVirtualUDFNode::compareUsingSectorOffset(const TMBObject* other) const {
    auto* node = dynamic_cast<const TMBVirtualUDFNode*>(other);
    if (!node) return 0;
    bool mine = hasSectorOffset(), theirs = node->hasSectorOffset();
    // Nodes with a fixed offset come first, so one fixed at 900 precedes any node without one.
    if (mine != theirs) return mine ? -1 : 1;
    if (int c = compareNumbers(sectorOffset(), node->sectorOffset())) return c;
    return compareNumbers(sectorLength(), node->sectorLength());
}

int TMBVirtualUDFNode::compareUsingNodeName(const TMBObject* other) const {
    auto* node = dynamic_cast<const TMBVirtualUDFNode*>(other);
    if (!node) return 0;
    // Names that differ only in ASCII case compare as equal; the result is reduced to its sign
    // because strcasecmp may return other magnitudes.
    int c = strcasecmp(nodeName().c_str(), node->nodeName().c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string TMBVirtualUDFNode::baseDescription() const {
    std::string offset = hasSectorOffset() ? TMBFormat(" Offset: %lu", sectorOffset()) : std::string();
    TMBRef<TMBVirtualUDFNode> parent = groupParent();
    return TMBFormat("%@\nName: '%@' Start: %lu Length: %lu%@ Group: %@ Placement: %d", className(), nodeName(),
                     sectorStart(), sectorLength(), offset,
                     pointerText(parent ? parent->immutableSelf() : nullptr),
                     nodePlacement());
}

std::string TMBVirtualUDFNode::description() const { return baseDescription(); }

std::string TMBVirtualUDFNode::pointerText(const void* pointer) {
    return TMBFormat("0x%lx", reinterpret_cast<uintptr_t>(pointer));
}
