/*
 * Gives the nodes of a virtual UDF volume their sectors and builds the matching display tree.
 * arrange() drives it: preamble first, then movable and fixed content in passes, then postamble,
 * layer limits and checks. The passes share cursor_, the next free sector; placed_, the nodes that
 * already have a place; volumeNodes_, the nodes in volume order; and rootDisplayGroup_. Problems
 * with the content are recorded as errors on the volume and the run goes on, so one arrangement
 * can report several.
 */
#include "TMBVirtualUDFArrangement.h"

#include <algorithm>
#include <atomic>

#include "TMBFailure.h"
#include "TMBVirtualUDFDescriptorWriter.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFDisplayGroup.h"
#include "TMBVirtualUDFDisplayLink.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBVirtualUDFRecordingTime.h"
#include "TMBVirtualUDFStrings.h"
#include "TMBVirtualUDFVolume.h"
#include "TMBVirtualUDFVolumeBreak.h"
#include "TMBVirtualUDFVolumePostamble.h"
#include "TMBVirtualUDFVolumePreamble.h"
#include "UDFFileIdentifierDescriptorFields.h"

namespace {

using Node = TMBVirtualUDFNode;
using Volume = TMBVirtualUDFVolume;
// The identifier of a directory's parent: no name, no implementation use.
constexpr uint32_t parentEntryLength = UDFFileIdentifierDescriptorFields::paddedLength(0, 0);

TMBVirtualUDFMessage::Key passError(uint32_t type) {
    switch (type) {
        case Node::placementFirst: return TMBVirtualUDFMessage::firstNodesUnarranged;
        case Node::placementLayer0: return TMBVirtualUDFMessage::layer0NodesUnarranged;
        case Node::placementAfterLayerBreak: return TMBVirtualUDFMessage::afterLayerBreakNodesUnarranged;
        case Node::placementLayer1: return TMBVirtualUDFMessage::layer1NodesUnarranged;
        default: return TMBVirtualUDFMessage::lastNodesUnarranged;
    }
}

// The key for placed_: nodes are told apart by mutableSelf(), not by the node pointer at hand.
const TMBTransactionObject* identity(TMBVirtualUDFNode* node) { return node->mutableSelf(); }

TMBVirtualUDFFile* fileOf(TMBVirtualUDFNode* node) {
    if (TMBVirtualUDFFile* file = node->asFile()) return file;
    if (TMBVirtualUDFFileSegment* segment = node->asFileSegment()) return segment->segmentedFile().get();
    return nullptr;
}

bool isStreamSegment(TMBVirtualUDFNode* node) {
    TMBVirtualUDFFileSegment* segment = node->asFileSegment();
    return segment && segment->segmentedFile() && segment->segmentedFile()->isTransportStream();
}

}  // namespace

// One counter serves the whole process, starting at 1, so two arrangements do not get the same
// number even when they run on different threads.
uint64_t TMBVirtualUDFArrangement::nextArrangementGeneration() {
    static std::atomic<uint64_t> generation{0};
    return ++generation;
}

// Answers a snapshot, so a caller can change the tree while it walks the result. A node that is no
// group, directory or file gives an empty list, which ends the recursions built on this.
std::vector<TMBRef<TMBVirtualUDFNode>> TMBVirtualUDFArrangement::childrenOf(TMBVirtualUDFNode* node) {
    std::vector<TMBRef<TMBVirtualUDFNode>> children;
    if (TMBVirtualUDFGroup* group = node->asGroup()) {
        for (std::size_t i = 0; i < group->countOfGroupChildren(); ++i) children.push_back(group->objectInGroupChildrenAtIndex(i));
    } else if (TMBVirtualUDFDirectory* directory = node->asDirectory()) {
        for (std::size_t i = 0; i < directory->countOfDirectoryChildren(); ++i)
            children.push_back(directory->objectInDirectoryChildrenAtIndex(i));
    } else if (TMBVirtualUDFFile* file = node->asFile()) {
        for (std::size_t i = 0; i < file->countOfFileSegments(); ++i) children.push_back(file->objectInFileSegmentsAtIndex(i));
    }
    return children;
}

// Enters the node in both places: placed_ stops a second placement, volumeNodes_ records the order
// on the volume.
void TMBVirtualUDFArrangement::addNode(TMBVirtualUDFNode* node) {
    placed_.insert(identity(node));
    volumeNodes_.push_back(node->mutableTwin());
}

bool TMBVirtualUDFArrangement::isPlaced(TMBVirtualUDFNode* node) const { return placed_.count(identity(node)) > 0; }

bool TMBVirtualUDFArrangement::isLayerBreakPlaced() const { return isPlaced(volume_->layerBreak().get()); }

void TMBVirtualUDFArrangement::reset() {
    // Old errors go first, because the checks further down already add new ones.
    volume_->setArrangementErrors({});
    volume_->setVolumeNodes({});
    if (!volume_->rootDisplayGroup())
        volume_->setRootDisplayGroup(TMBVirtualUDFDisplayGroup::displayGroupWithNode(volume_->rootGroup().get()));
    rootDisplayGroup_ = volume_->rootDisplayGroup().get();
    // The root display group outlives a run and only its children are dropped, since the passes
    // append to it again.
    rootDisplayGroup_->setGroupChildren({});
    volume_->setHasLockableSectorOffsets(false);
    volume_->setArrangementGeneration(nextArrangementGeneration());
    std::string timeProblem;
    volume_->setArrangementTime(TMBVirtualUDFRecordingTime::arrangementTime(&timeProblem).secondsSince1970);
    if (!timeProblem.empty()) volume_->addErrorWithType(Volume::errorDisaster, timeProblem);
    if (!volume_->isVolumeUDF2()) volume_->addErrorWithType(Volume::errorDisaster, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::onlyUdf250Writable));
}

void TMBVirtualUDFArrangement::assignDirectorySectors(TMBVirtualUDFDirectory* directory, uint32_t& length) {
    // The two sums differ by the imaginary entries: all sets the sectors reserved, written the
    // bytes the directory states. Both start with the parent entry, so even an empty directory
    // takes a sector.
    uint64_t all = parentEntryLength, written = parentEntryLength;
    std::vector<TMBRef<TMBVirtualUDFNode>> children = childrenOf(directory);
    for (const auto& node : children) {
        TMBVirtualUDFChild* child = node->asChild();
        uint64_t entry = TMBVirtualUDFDescriptorWriter::fileIdentifierLength(child->outputNodeName());
        all += entry;
        if (!child->isImaginary() && !directory->isImaginary()) written += entry;
    }
    // Here length is the last sector given out. The directory starts one further and takes one
    // sector more than its sectorLength(): with length 100 and a sectorLength() of 3 it starts at
    // 101, length becomes 104 and the next directory starts at 105. The parent is numbered before
    // its subdirectories.
    directory->setSectorStart(length + 1);
    directory->setPrimitiveByteLength(written);
    directory->setPrimitiveSectorLength(static_cast<uint32_t>((all + Node::sectorSize - 1) / Node::sectorSize));
    length += directory->sectorLength() + 1;
    for (const auto& node : children)
        if (TMBVirtualUDFDirectory* sub = node->asDirectory()) assignDirectorySectors(sub, length);
}

// Continues the count that assignDirectorySectors left, so these sectors lie behind those of the
// directories. A directory's own files get consecutive sectors before any subdirectory is entered.
void TMBVirtualUDFArrangement::assignFileEntrySectors(TMBVirtualUDFDirectory* directory, uint32_t& length) {
    std::vector<TMBRef<TMBVirtualUDFNode>> children = childrenOf(directory);
    for (const auto& node : children)
        if (!node->asDirectory()) node->setSectorStart(++length);
    for (const auto& node : children)
        if (TMBVirtualUDFDirectory* sub = node->asDirectory()) assignFileEntrySectors(sub, length);
}

void TMBVirtualUDFArrangement::layOutPreamble() {
    TMBRef<TMBVirtualUDFVolumePreamble> preamble = volume_->volumePreamble();
    const uint32_t A = volume_->sectorAlignment();
    preamble->setSectorStart(0);
    uint32_t length = Volume::partitionStart;
    preamble->setPartitionDataSectorStart(length);
    length += A;
    preamble->setDirectoryDataSectorStart(length);
    length += 2;
    assignDirectorySectors(volume_->rootDirectory().get(), length);
    assignFileEntrySectors(volume_->rootDirectory().get(), length);
    // length is still the last sector used, so the first free one is length + 1, moved up to the
    // alignment.
    length = volume_->alignedSector(length + 1);
    preamble->setDirectoryDataSectorEnd(length);
    length += A;
    preamble->setSectorLength(length);
    // Content starts where the preamble ends. The offset stays 0 until arrange() knows how much
    // the first nodes take.
    volume_->setFileSectorBase(length);
    volume_->setFileSectorOffset(0);
    cursor_ = length;
    volume_->volumeBreak()->setSectorLength(0);
}

// Puts a file segment or layer break at cursor_ and moves cursor_ behind it. False means the node
// was not placed here: wrong kind, a layer break on a single layer, a locked offset that belongs
// to placeFixedNode, or a node that already has a place.
bool TMBVirtualUDFArrangement::placeMovableNode(TMBVirtualUDFNode* node) {
    TMBVirtualUDFLayerBreak* layerBreak = node->asLayerBreak();
    if (!layerBreak && !node->asFileSegment()) return false;
    if (layerBreak && volume_->layerCount() < 2) return false;
    if (node->hasSectorOffset() && volume_->areSectorOffsetsLocked()) return false;
    if (isPlaced(node)) return false;
    // Noted for a node that has an offset of its own but was placed freely because offsets are not
    // locked.
    if (node->hasSectorOffset()) volume_->setHasLockableSectorOffsets(true);
    uint32_t position = cursor_;
    if (layerBreak || isStreamSegment(node)) position = volume_->alignedSector(position);
    // The layer break may not come before the minimum layer size. With cursor_ at 1024 and an
    // aligned minimum of 4096 it goes to 4096, and the sectors between stay unused.
    if (layerBreak) position = std::max(position, volume_->alignedSector(volume_->minimumLayerSectors()));
    node->setSectorStart(position);
    cursor_ = position + node->sectorLength();
    addNode(node);
    return true;
}

// Decides which pass takes a child of the root group. The first, after-layer-break and last passes
// take exactly the nodes marked for them. The rest depend on the layer break: until it is placed
// they belong to the layer 0 pass, afterwards to layer 1. On a single layer it is never placed, so
// layer 0 takes them all.
bool TMBVirtualUDFArrangement::takesTopLevelNode(TMBVirtualUDFNode* node, uint32_t type) {
    bool isLayerBreak = node->asLayerBreak() != nullptr;
    uint32_t placement = node->nodePlacement();
    if (type == Node::placementFirst || type == Node::placementAfterLayerBreak || type == Node::placementLast)
        return !isLayerBreak && placement == type;
    if (isLayerBreak) return false;
    if (placement == Node::placementFirst || placement == Node::placementAfterLayerBreak || placement == Node::placementLast)
        return false;
    return type == Node::placementLayer0 ? !isLayerBreakPlaced() : isLayerBreakPlaced();
}

// Walks the nodes depth first, placing segments and mirroring the groups and directories as
// display groups. isTopLevel is true only for the root group's own children, while atRoot also
// holds for the segments of a file directly below the root. False means that a display group or
// link could not be made.
bool TMBVirtualUDFArrangement::placeMovableNodes(const std::vector<TMBRef<TMBVirtualUDFNode>>& nodes,
                                                 TMBVirtualUDFDisplayGroup* displayGroup, uint32_t type,
                                                 bool isTopLevel) {
    const bool atRoot = displayGroup == rootDisplayGroup_;
    for (const auto& ref : nodes) {
        TMBVirtualUDFNode* node = ref.get();
        // Placing the layer break in the layer 0 pass switches takesTopLevelNode at once, so the
        // siblings behind it in the list wait for the layer 1 pass. The layer 1 pass itself passes
        // over the break.
        if (isTopLevel && node->asLayerBreak() && (type == Node::placementLayer0 || type == Node::placementLayer1)) {
            if (type == Node::placementLayer0 && placeMovableNode(node)) {
                node->setNodePlacement(Node::placementLayer1);
                displayGroup->appendChild(node);
            }
            continue;
        }
        if (isTopLevel && !takesTopLevelNode(node, type)) continue;
        if (node->asGroup() || node->asDirectory()) {
            TMBRef<TMBVirtualUDFDisplayGroup> group = TMBVirtualUDFDisplayGroup::displayGroupWithNode(node);
            if (!group || !placeMovableNodes(childrenOf(node), group.get(), type, false)) return false;
            // A later pass can meet a group whose segments were placed before and which now yields
            // only links; the test keeps such a group from being shown again.
            if (group->holdsPlacedNodes()) {
                group->setNodePlacement(type);
                displayGroup->appendChild(group.get());
            }
        } else if (node->asFile()) {
            // A file gets no display group of its own: its segments go straight into the one
            // around it.
            if (!placeMovableNodes(childrenOf(node), displayGroup, type, false)) return false;
        } else if (node->asFileSegment()) {
            if (placeMovableNode(node)) {
                node->setNodePlacement(type);
                displayGroup->appendChild(node);
            } else if (!atRoot) {
                // A segment not placed here, for instance because an earlier group already took
                // it, appears as a link with that segment's sector. Directly at the root nothing
                // is shown for it.
                TMBRef<TMBVirtualUDFDisplayLink> link = TMBVirtualUDFDisplayLink::displayLinkWithNode(node);
                if (!link) return false;
                link->setSectorStart(node->sectorStart());
                link->setNodePlacement(Node::placementDefault);
                displayGroup->appendChild(link.get());
            }
        } else if (node->asDisplayLink() && !atRoot) {
            node->setNodePlacement(Node::placementDefault);
            displayGroup->appendChild(node);
        } else if (node->asLayerBreak() && !atRoot) {
            TMB_FAIL("TMBVirtualUDFVolume", "placeMovableNodesFromArray:intoDisplayGroup:placementType:",
                     "Layer break must be placed in root group");
        }
    }
    return true;
}

bool TMBVirtualUDFArrangement::placementPass(uint32_t type) {
    // The root group is walked afresh in each pass; takesTopLevelNode and placed_ keep a node from
    // being placed twice. On failure arrange() still goes on to the next pass.
    if (placeMovableNodes(childrenOf(volume_->rootGroup().get()), rootDisplayGroup_, type, true)) return true;
    volume_->addErrorWithType(Volume::errorDisaster, TMBVirtualUDFStrings::text(passError(type)));
    return false;
}

// Gathers the segments below the node whether they have an offset or not; placeFixedNode sorts out
// those it cannot use.
void TMBVirtualUDFArrangement::collectFixedSegments(TMBVirtualUDFNode* node,
                                                    std::vector<TMBRef<TMBVirtualUDFNode>>& segments) {
    if (node->asFileSegment()) {
        segments.push_back(node->mutableTwin());
        return;
    }
    for (const auto& child : childrenOf(node)) collectFixedSegments(child.get(), segments);
}

void TMBVirtualUDFArrangement::placeFixedNode(TMBVirtualUDFNode* node) {
    bool isLayerBreak = node->asLayerBreak() != nullptr;
    if (!node->asFileSegment() && !(isLayerBreak && volume_->layerCount() >= 2)) return;
    if (!volume_->areSectorOffsetsLocked() || !node->hasSectorOffset() || isPlaced(node)) return;
    // The node's offset counts from the start of the aligned content: base 1000, file offset 64
    // and node offset 200 give sector 1264. The end is kept in 64 bits so the sum cannot wrap.
    uint32_t p = volume_->fileSectorBase() + volume_->fileSectorOffset() + node->sectorOffset();
    uint64_t end = uint64_t{p} + node->sectorLength();
    // Ranges are half open, so a node that ends at 1300 does not collide with one that starts
    // there, and empty nodes collide with nothing. An overlap is reported once for each node hit,
    // and the node is placed all the same.
    for (const auto& other : volumeNodes_) {
        if (other->sectorLength() == 0 || node->sectorLength() == 0) continue;
        if (other->sectorStart() < end && p < other->sectorEnd())
            volume_->addErrorWithType(Volume::errorError,
                                      TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::overlapsFixedSector, other->nodeName(), node->nodeName(), p),
                                      node->nodeName(), p);
    }
    // A stream that another writer put on an unaligned sector keeps it: the copy reproduces its source.
    if (isStreamSegment(node) && volume_->alignedSector(p) != p)
        volume_->addErrorWithType(Volume::errorNotice, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::unalignedFixedSector, node->nodeName(), p),
                                  node->nodeName(), p);
    node->setSectorStart(p);
    node->setNodePlacement(Node::placementFixed);
    // Fixed nodes may arrive in any sector order, so cursor_ only grows; movable nodes then start
    // behind the furthest of them.
    cursor_ = std::max<uint64_t>(cursor_, end);
    addNode(node);
}

void TMBVirtualUDFArrangement::placeFixedNodes() {
    if (!volume_->areSectorOffsetsLocked()) return;
    // Marks the end of the nodes from the first pass, which keep their order ahead of the part
    // sorted below.
    std::size_t first = volumeNodes_.size();
    for (const auto& child : childrenOf(volume_->rootGroup().get())) {
        uint32_t placement = child->nodePlacement();
        if (placement == Node::placementFirst || placement == Node::placementAfterLayerBreak ||
            placement == Node::placementLast)
            continue;
        std::vector<TMBRef<TMBVirtualUDFNode>> segments;
        collectFixedSegments(child.get(), segments);
        for (const auto& segment : segments) placeFixedNode(segment.get());
    }
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume_->layerBreak();
    if (volume_->layerCount() > 1 && layerBreak->hasSectorOffset()) placeFixedNode(layerBreak.get());
    // The segments were collected in tree order, but volumeNodes_ must follow the sectors, because
    // applyLayerLimits moves everything from the layer break to the end of the list. The display
    // nodes are appended after the sort for the same order.
    std::stable_sort(volumeNodes_.begin() + static_cast<std::ptrdiff_t>(first), volumeNodes_.end(),
                     [](const TMBRef<Node>& a, const TMBRef<Node>& b) { return a->compareUsingSectorStart(b.get()) < 0; });
    for (std::size_t i = first; i < volumeNodes_.size(); ++i) rootDisplayGroup_->appendChild(volumeNodes_[i].get());
}

// Runs after the placement passes, when a segment missing from placed_ can no longer get a place.
// It reports a file with such a segment, and separately one that needs more extents than a
// descriptor can hold.
void TMBVirtualUDFArrangement::checkFiles(TMBVirtualUDFDirectory* directory) {
    for (const auto& node : childrenOf(directory)) {
        if (TMBVirtualUDFDirectory* sub = node->asDirectory()) {
            checkFiles(sub);
            continue;
        }
        TMBVirtualUDFFile* file = node->asFile();
        if (!file) continue;
        std::vector<TMBVirtualUDFWrittenExtent> extents;
        bool unplaced = false;
        for (const auto& segment : childrenOf(file)) {
            if (!isPlaced(segment.get())) unplaced = true;
            // Widened before the multiplication, since the byte length of a large segment does not
            // fit in 32 bits.
            extents.push_back({segment->sectorStart(), uint64_t{segment->sectorLength()} * Node::sectorSize});
        }
        if (unplaced) volume_->addErrorWithType(Volume::errorError, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::fileInNoGroup), file->nodeName());
        std::size_t needed = TMBVirtualUDFDescriptorWriter::countFileExtents(extents);
        if (needed > TMBVirtualUDFDescriptorWriter::maximumFileExtents())
            volume_->addErrorWithType(Volume::errorDisaster,
                                      TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::tooManyExtents, file->nodeName(), needed,
                                                                           TMBVirtualUDFDescriptorWriter::maximumFileExtents()),
                                      file->nodeName());
    }
}

void TMBVirtualUDFArrangement::layOutPostamble() {
    TMBRef<TMBVirtualUDFVolumePreamble> preamble = volume_->volumePreamble();
    TMBRef<TMBVirtualUDFVolumePostamble> postamble = volume_->volumePostamble();
    TMBRef<TMBVirtualUDFVolumeBreak> end = volume_->volumeBreak();
    // The postamble repeats the directory area at the same size. With E 10000, an alignment of 32
    // and a preamble directory of 128 sectors, the copy runs from 10016 to 10144, D is 10176, the
    // partition data ends at 10178, the postamble is 432 sectors long and the volume ends at
    // 10432.
    const uint32_t E = cursor_;
    postamble->setSectorStart(E);
    postamble->setPartitionDataSectorStart(E);
    postamble->setDirectoryDataSectorStart(volume_->alignedSector(E + 1));
    postamble->setDirectoryDataSectorEnd(postamble->directoryDataSectorStart() + preamble->directoryDataSectorEnd() -
                                         preamble->directoryDataSectorStart());
    uint32_t D = postamble->directoryDataSectorEnd() + volume_->sectorAlignment();
    postamble->setPartitionDataSectorEnd(D + 2);
    postamble->setSectorLength(D + 256 - E);
    end->setSectorStart(D + 256);
    end->setSectorLength(0);
    volumeNodes_.push_back(postamble);
    volumeNodes_.push_back(end);
    rootDisplayGroup_->appendChild(postamble.get());
    rootDisplayGroup_->appendChild(end.get());
}

void TMBVirtualUDFArrangement::applyLayerLimits() {
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume_->layerBreak();
    const uint32_t M = volume_->maximumLayerSectors();
    TMBRef<TMBVirtualUDFVolumeBreak> end = volume_->volumeBreak();
    // Without a layer break the whole volume is one layer, so its end is compared with the
    // maximum; a maximum of 0 skips the test.
    if (!isLayerBreakPlaced()) {
        if (M != 0 && M < end->sectorStart())
            volume_->addErrorWithType(Volume::errorError, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::volumeTooLarge));
        return;
    }
    // Sectors count from 0, so the start of the layer break is also the size of layer 0; l1 is
    // what lies behind it, postamble included.
    const uint32_t l0 = layerBreak->sectorStart();
    const uint32_t l1 = end->sectorStart() - l0;
    uint32_t target = std::max(volume_->minimumLayerSectors(), l0);
    // Layer 1 may not be longer than layer 0, so the break moves back until they match. With the
    // break at 5120 and the end at 12288, l1 is 7168; when the limits allow it, the shift is 2048,
    // the break lands on 7168 and the end on 14336.
    if (l1 > target) {
        volume_->addErrorWithType(Volume::errorNotice, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::layerBreakMoved));
        target = l1;
    }
    if (target != 0) target = std::min(target, M);
    if (target > l0) {
        uint32_t shift = volume_->alignedSector(target) - l0;
        auto position = std::find_if(volumeNodes_.begin(), volumeNodes_.end(),
                                     [&](const TMBRef<Node>& n) { return n->mutableSelf() == layerBreak->mutableSelf(); });
        // The break and everything behind it move by the same amount, so l1 stays valid for the
        // test below. This relies on volumeNodes_ being in sector order and already holding the
        // postamble and the volume end.
        for (auto it = position; it != volumeNodes_.end(); ++it) (*it)->setSectorStart((*it)->sectorStart() + shift);
        TMBRef<TMBVirtualUDFVolumePostamble> postamble = volume_->volumePostamble();
        // These sectors are absolute values kept beside the postamble's own start, so they have to
        // follow the shift separately.
        postamble->setPartitionDataSectorStart(postamble->partitionDataSectorStart() + shift);
        postamble->setDirectoryDataSectorStart(postamble->directoryDataSectorStart() + shift);
        postamble->setDirectoryDataSectorEnd(postamble->directoryDataSectorEnd() + shift);
        postamble->setPartitionDataSectorEnd(postamble->partitionDataSectorEnd() + shift);
    }
    if (M != 0) {
        if (M < l0) volume_->addErrorWithType(Volume::errorError, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::layer0TooLarge));
        else if (M < l1) volume_->addErrorWithType(Volume::errorError, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::layer1TooLarge));
    }
}

// A file whose length is unverified still starts at a known sector, so it is not marked itself;
// the nodes behind it are, because their sectors build on that length.
void TMBVirtualUDFArrangement::markUnreliableNodes() {
    bool unreliable = false;
    for (const auto& node : volumeNodes_) {
        node->setIsSectorOffsetUnreliable(unreliable);
        if (!unreliable) {
            TMBVirtualUDFFile* file = fileOf(node.get());
            unreliable = file && file->isSectorLengthUnverified();
        }
    }
    volume_->setHasUnreliableNodes(unreliable);
}

// Works from the bottom up, since a group's range comes from its children's. Links are passed over
// because their data lies elsewhere on the volume. A group with nothing else gets length 0 at the
// start of the content and a warning.
bool TMBVirtualUDFArrangement::recomputeDisplayGroup(TMBVirtualUDFDisplayGroup* group) {
    TMBVirtualUDFNode* first = nullptr;
    TMBVirtualUDFNode* last = nullptr;
    bool unreliable = false;
    for (std::size_t i = 0; i < group->countOfGroupChildren(); ++i) {
        TMBRef<TMBVirtualUDFNode> child = group->objectInGroupChildrenAtIndex(i);
        if (TMBVirtualUDFDisplayGroup* sub = child->asDisplayGroup()) recomputeDisplayGroup(sub);
        if (child->asDisplayLink()) continue;
        if (!first) first = child.get();
        last = child.get();
        if (child->isSectorOffsetUnreliable()) unreliable = true;
    }
    if (!first) {
        group->setSectorStart(volume_->fileSectorBase() + volume_->fileSectorOffset());
        group->setPrimitiveSectorLength(0);
        volume_->addErrorWithType(Volume::errorWarning, TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::groupWithoutData), group->nodeName());
        return false;
    }
    group->setSectorStart(first->sectorStart());
    // Reaches from the first child to the end of the last, gaps included, so the children must be
    // in sector order.
    group->setPrimitiveSectorLength(last->sectorEnd() - first->sectorStart());
    group->setIsSectorOffsetUnreliable(unreliable);
    return true;
}

void TMBVirtualUDFArrangement::checkStreamSegments() {
    // A granularity of 0 or 0x7FFFFFFF turns the length test off; the order test below still runs.
    uint32_t G = volume_->streamGranularity();
    if (G == 0x7FFFFFFF) G = 0;
    // Holds, for each file, the relative offset of its segment met last in volume order.
    std::unordered_map<const TMBTransactionObject*, uint32_t> latest;
    for (const auto& node : volumeNodes_) {
        if (!isStreamSegment(node.get())) continue;
        TMBVirtualUDFFileSegment* segment = node->asFileSegment();
        TMBRef<TMBVirtualUDFFile> file = segment->segmentedFile();
        std::size_t count = file->countOfFileSegments(), index = 0;
        while (index < count && file->objectInFileSegmentsAtIndex(index)->mutableSelf() != segment->mutableSelf()) ++index;
        // Only the last segment of a file may have an uneven length. With G 32, a segment of 100
        // sectors leaves 4 over and is reported unless it is the last.
        if (G != 0 && index + 1 < count && segment->sectorLength() % G != 0)
            volume_->addErrorWithType(Volume::errorError,
                                      TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::segmentNotGranular, index + 1, file->nodeName()),
                                      file->nodeName(), segment->sectorStart());
        auto known = latest.find(file->mutableSelf());
        // Along the volume a file's segments must not step back. Relative offsets 0, 500, 200
        // report the third, and the next segment is then compared with 200.
        if (known != latest.end() && segment->relativeSectorOffset() < known->second)
            volume_->addErrorWithType(Volume::errorError,
                                      TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::segmentBeforeEarlierSegment, index + 1, file->nodeName()),
                                      file->nodeName(), segment->sectorStart());
        latest[file->mutableSelf()] = segment->relativeSectorOffset();
    }
}

void TMBVirtualUDFArrangement::arrange() {
    reset();
    layOutPreamble();
    placementPass(Node::placementFirst);
    cursor_ = volume_->alignedSector(cursor_);
    // Set only now, as fixed offsets count from behind the first nodes; placeFixedNodes needs this
    // value and therefore comes next.
    volume_->setFileSectorOffset(cursor_ - volume_->fileSectorBase());
    placeFixedNodes();
    placementPass(Node::placementLayer0);
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume_->layerBreak();
    // When the layer 0 pass did not place a break that has no offset of its own, it goes behind
    // the layer 0 content here, so that the two passes that follow fill layer 1.
    if (volume_->layerCount() > 1 && !layerBreak->hasSectorOffset() && !isLayerBreakPlaced() &&
        placeMovableNode(layerBreak.get())) {
        layerBreak->setNodePlacement(Node::placementLayer1);
        rootDisplayGroup_->appendChild(layerBreak.get());
    }
    placementPass(Node::placementAfterLayerBreak);
    cursor_ = volume_->alignedSector(cursor_);
    placementPass(Node::placementLayer1);
    placementPass(Node::placementLast);
    checkFiles(volume_->rootDirectory().get());
    TMBRef<TMBVirtualUDFVolumePreamble> preamble = volume_->volumePreamble();
    // The preamble joins the list only after the passes, at the front, so that the root display
    // group starts with it when its range is computed.
    volumeNodes_.insert(volumeNodes_.begin(), preamble);
    rootDisplayGroup_->insertObjectInGroupChildrenAtIndex(preamble, 0);
    layOutPostamble();
    // The order of these steps matters: the limits may still shift sectors, and
    // recomputeDisplayGroup reads both the final sectors and the marks set by markUnreliableNodes.
    applyLayerLimits();
    markUnreliableNodes();
    recomputeDisplayGroup(rootDisplayGroup_);
    checkStreamSegments();
    volume_->setVolumeNodes(volumeNodes_);
    placed_.clear();
}
