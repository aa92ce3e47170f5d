/*
 * Decides which rows of the file layout list can be moved or dropped on, names nodes by references
 * that can travel as bytes, and carries out the moves. References hold paths and offsets instead
 * of pointers, so moveCopiedNodes looks each one up again in the volume of the transaction it has
 * just begun. validateDrop only answers where a drop may go; acceptDrop and pasteReferences choose
 * the target node and hand over to moveLayerBreak or moveCopiedNodes. Both of these pass the
 * references as the selection state when the transaction begins and when it ends.
 */
#include "TMJFileListController.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QUuid>
#include <algorithm>

#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFDisplayGroup.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBWinController.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
constexpr const char* directoryPathKey = "directoryPath";
constexpr const char* nodeNameKey = "nodeName";
constexpr const char* relativeSectorOffsetKey = "relativeSectorOffset";
constexpr const char* groupPathKey = "groupPath";

using Node = TMBVirtualUDFNode;

// These nodes get their position from their placement, so moving them by hand or dropping before
// them would have no meaning.
bool isPlacedByRule(const Node& node) {
    const uint32_t placement = node.nodePlacement();
    return placement == Node::placementFirst || placement == Node::placementAfterLayerBreak || placement == Node::placementLast;
}

bool isFixedKind(Node& node) {
    return node.asVolumePreamble() || node.asVolumePostamble() || node.asVolumeBreak() || node.asDisplayLink();
}

TMBValue entry(const TMBValue::Dictionary& dictionary, const char* key) {
    auto found = dictionary.find(TMBValue(key));
    return found == dictionary.end() ? TMBValue() : found->second;
}

// Compares the mutable twins, so a committed node from the list equals its counterpart inside a
// transaction, where plain addresses would differ.
bool isSameNode(const Node& a, const Node& b) { return a.mutableSelf() == b.mutableSelf(); }

// Null when the model has no authoring info. The pointer does not own the volume, which has to be
// kept alive by the model.
TMBVirtualUDFVolume* volumeOf(TMJModel& model) {
    TMBRef<TMJAuthoringInfo> info = model.authoringInfo();
    return info ? info->virtualVolume().get() : nullptr;
}
}  // namespace

const QString& TMJFileListController::pasteboardType() {
    // The random part is made on the first call and kept until the process ends, so data from
    // another run carries a different type and is not taken for this list's.
    static const QString type = "application/x-tamber-file-list-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return type;
}

TMJFileListController::TMJFileListController(TMBWinController& window) : window_(window) {}

TMBVirtualUDFDisplayGroup& TMJFileListController::liveDisplayGroup(TMBVirtualUDFDisplayGroup& group) {
    return *static_cast<TMBVirtualUDFDisplayGroup*>(group.mutableSelf());
}

TMBVirtualUDFNode& TMJFileListController::standInNode(TMBVirtualUDFNode& node) {
    // A display group without an original node stands for itself.
    if (TMBVirtualUDFDisplayGroup* group = node.asDisplayGroup())
        if (TMBRef<TMBVirtualUDFNode> original = liveDisplayGroup(*group).originalNode()) return *original;
    return node;
}

// A display group is judged by the node it stands for.
bool TMJFileListController::isUnselectableNode(TMBVirtualUDFNode& node, bool isTopLevel, bool areOffsetsLocked) {
    Node& subject = standInNode(node);
    // The kind is tested on the row's own node, since a display link is a matter of the display
    // tree, while placement and offset are read from the node it stands for.
    if (!isTopLevel || isFixedKind(node) || isPlacedByRule(subject)) return true;
    // With locked offsets a file at a fixed sector cannot be picked up, but a layer break at a
    // fixed sector still can.
    return subject.hasSectorOffset() && areOffsetsLocked && !subject.asLayerBreak();
}

bool TMJFileListController::isUntargetableNode(TMBVirtualUDFNode& node, bool isTopLevel, bool areOffsetsLocked, bool allowLockedNodes) {
    Node& subject = standInNode(node);
    if (!isTopLevel || isFixedKind(node) || isPlacedByRule(subject)) return true;
    // With locked offsets, a node fixed at sector 5000 refuses dragged files but accepts a lone
    // layer break, for which callers pass allowLockedNodes as true.
    return subject.hasSectorOffset() && areOffsetsLocked && !allowLockedNodes;
}

TMBValue TMJFileListController::pasteboardReferenceForNode(TMBVirtualUDFNode& shown, bool isTopLevel, bool areOffsetsLocked) {
    if (isUnselectableNode(shown, isTopLevel, areOffsetsLocked)) return {};
    TMBVirtualUDFNode& node = standInNode(shown);
    // The layer break needs no path, as the volume is asked for it directly; an empty dictionary
    // is its whole reference.
    if (node.asLayerBreak()) return TMBValue(TMBValue::Dictionary{});
    if (TMBVirtualUDFFileSegment* segment = node.asFileSegment()) {
        TMBRef<TMBVirtualUDFFile> file = segment->segmentedFile();
        TMBRef<TMBVirtualUDFDirectory> parent = file ? file->directoryParent() : nullptr;
        // A segment is found again through its file's directory and name, so a file without a
        // parent directory cannot travel.
        if (!parent) return {};
        return TMBValue(TMBValue::Dictionary{{TMBValue(directoryPathKey), TMBValue(parent->directoryPath())},
                                             {TMBValue(nodeNameKey), TMBValue(file->nodeName())},
                                             {TMBValue(relativeSectorOffsetKey), TMBValue(uint64_t(segment->relativeSectorOffset()))}});
    }
    if (TMBVirtualUDFGroup* group = node.asGroup()) return TMBValue(TMBValue::Dictionary{{TMBValue(groupPathKey), TMBValue(group->groupPath())}});
    if (TMBVirtualUDFDirectory* directory = node.asDirectory())
        return TMBValue(TMBValue::Dictionary{{TMBValue(directoryPathKey), TMBValue(directory->directoryPath())}});
    return {};
}

bool TMJFileListController::isLayerBreakReference(const TMBValue& reference) {
    // The type is tested as well, because a node that cannot travel yields an empty value that is
    // not a dictionary.
    return reference.type() == TMBValue::Type::Dictionary && reference.dictionaryValue().empty();
}

TMBRef<TMBVirtualUDFNode> TMJFileListController::rootGroupNodeForReference(TMBVirtualUDFVolume& volume, const TMBValue& reference) {
    if (reference.type() != TMBValue::Type::Dictionary) return nullptr;
    const TMBValue::Dictionary& dictionary = reference.dictionaryValue();
    const TMBValue directoryPath = entry(dictionary, directoryPathKey), groupPath = entry(dictionary, groupPathKey);
    const TMBValue nodeName = entry(dictionary, nodeNameKey);
    TMBRef<TMBVirtualUDFNode> node;
    // The empty dictionary has to be handled first, since it has none of the keys the later
    // branches look for. A reference with both a directory path and a group path is ambiguous and
    // names nothing.
    if (dictionary.empty()) node = volume.layerBreak();
    else if (directoryPath.isString() && groupPath.isString()) return nullptr;
    else if (groupPath.isString()) node = volume.groupForPath(groupPath.stringValue());
    else if (directoryPath.isString() && !nodeName.isString()) node = volume.directoryForPath(directoryPath.stringValue());
    else if (directoryPath.isString()) {
        TMBRef<TMBVirtualUDFNode> child = volume.childForDirectoryPath(directoryPath.stringValue(), nodeName.stringValue());
        TMBVirtualUDFFile* file = child ? child->asFile() : nullptr;
        const uint64_t offset = entry(dictionary, relativeSectorOffsetKey).uint64Value();
        // A file can have several segments, told apart by their relative offset: with segments at
        // 0 and 1000, a reference with 1000 gives the second. A missing file makes the count 0,
        // and node stays null.
        for (std::size_t i = 0, count = file ? file->countOfFileSegments() : 0; i < count; ++i)
            if (file->objectInFileSegmentsAtIndex(i)->relativeSectorOffset() == offset) node = file->objectInFileSegmentsAtIndex(i);
    }
    TMBRef<TMBVirtualUDFNode> parent = node ? node->groupParent() : nullptr;
    TMBRef<TMBVirtualUDFGroup> root = volume.rootGroup();
    // Only direct children of the root group are returned, because moveCopiedNodes removes and
    // inserts nodes there. A path that no longer exists, or a node that sits deeper, gives null.
    if (!parent || !root || !isSameNode(*parent, *root)) return nullptr;
    return node;
}

// References travel as a CBOR array of maps of strings and unsigned numbers.
QByteArray TMJFileListController::encodedReferences(const TMBValue::Array& references) {
    QCborArray list;
    for (const TMBValue& reference : references) {
        // Values for nodes that cannot travel are left out here, so the encoded list may be
        // shorter than the one given. The layer break is kept, as an empty map.
        if (reference.type() != TMBValue::Type::Dictionary) continue;
        QCborMap map;
        for (const auto& [key, value] : reference.dictionaryValue()) {
            const QString name = QString::fromStdString(key.stringValue());
            if (value.isString()) map.insert(name, QString::fromStdString(value.stringValue()));
            else map.insert(name, static_cast<qint64>(value.uint64Value()));
        }
        list.append(map);
    }
    return QCborValue(list).toCbor();
}

TMBValue::Array TMJFileListController::decodedReferences(const QByteArray& data) {
    TMBValue::Array references;
    const QCborValue decoded = QCborValue::fromCbor(data);
    // Bytes that do not decode to an array give an empty list, which validateDrop and
    // moveCopiedNodes refuse.
    if (!decoded.isArray()) return references;
    for (const QCborValue& item : decoded.toArray()) {
        if (!item.isMap()) continue;
        TMBValue::Dictionary dictionary;
        for (auto it = item.toMap().constBegin(); it != item.toMap().constEnd(); ++it) {
            if (!it.key().isString()) continue;
            const TMBValue key(it.key().toString().toStdString());
            // Only strings and non-negative integers are taken over, the two kinds that references
            // are built from. Other values are skipped without dropping the rest of the map.
            if (it.value().isString()) dictionary.emplace(key, TMBValue(it.value().toString().toStdString()));
            else if (it.value().isInteger() && it.value().toInteger() >= 0) dictionary.emplace(key, TMBValue(uint64_t(it.value().toInteger())));
        }
        references.emplace_back(std::move(dictionary));
    }
    return references;
}

TMJModel* TMJFileListController::shownModel() const { return TMBCast<TMJModel>(window_.rootObject()).get(); }

bool TMJFileListController::areOffsetsLocked() const {
    TMJModel* model = shownModel();
    TMBVirtualUDFVolume* volume = model ? volumeOf(*model) : nullptr;
    // Without a model or a volume the offsets count as unlocked.
    return volume && volume->areSectorOffsetsLocked();
}

int TMJFileListController::firstTargetableRow(const TMBValue::Array& nodes, int row, bool allowLockedNodes) const {
    const bool locked = areOffsetsLocked();
    // The search only goes down the list. If rows 0 and 1 are fixed and row 2 can be a target, a
    // start at -1, 0 or 1 gives 2; a start past the last row gives -1.
    for (int at = std::max(row, 0); at < static_cast<int>(nodes.size()); ++at) {
        TMBRef<Node> node = nodes[static_cast<std::size_t>(at)].object<Node>();
        if (node && !isUntargetableNode(*node, true, locked, allowLockedNodes)) return at;
    }
    return -1;
}

int TMJFileListController::validateDrop(const TMBValue::Array& references, const TMBValue::Array& nodes, int row) const {
    // Only a layer break dragged alone may go onto a locked node; together with files it follows
    // the stricter rule.
    const bool allowLocked = references.size() == 1 && isLayerBreakReference(references.front());
    const bool locked = areOffsetsLocked();
    auto targetable = [&](int at) {
        if (at < 0 || at >= static_cast<int>(nodes.size())) return false;
        TMBRef<Node> node = nodes[static_cast<std::size_t>(at)].object<Node>();
        return node && !isUntargetableNode(*node, true, locked, allowLocked);
    };
    if (references.empty()) return -1;
    if (targetable(row)) return row;
    // The row above is tried as well, which covers a drop below the last row: with five nodes, row
    // 5 is out of range, and row 4 is returned if it can be a target.
    if (targetable(row - 1)) return row - 1;
    return -1;
}

bool TMJFileListController::acceptDrop(const TMBValue::Array& references, const TMBValue::Array& nodes, int row) {
    const bool singleLayerBreak = references.size() == 1 && isLayerBreakReference(references.front());
    const int targetRow = firstTargetableRow(nodes, row, singleLayerBreak);
    if (targetRow < 0) return false;
    TMBRef<Node> target = nodes[static_cast<std::size_t>(targetRow)].object<Node>();
    // The target was found with locked nodes allowed, so failing the strict rule here means it is
    // a node at a locked offset. The order cannot change around it, and the layer break takes its
    // sector instead. In other cases the layer break is moved like any other node.
    if (singleLayerBreak && isUntargetableNode(*target, true, areOffsetsLocked(), false)) return moveLayerBreak(*target);
    return moveCopiedNodes(references, target.get());
}

bool TMJFileListController::pasteReferences(const TMBValue::Array& references, const TMBValue::Array& nodes, int row) {
    if (row < 0 || row >= static_cast<int>(nodes.size())) return false;
    TMBRef<Node> node = nodes[static_cast<std::size_t>(row)].object<Node>();
    // Unlike a drop, a paste does not search for another row: the given one must itself be a
    // target.
    if (!node || isUntargetableNode(*node, true, areOffsetsLocked(), false)) return false;
    return moveCopiedNodes(references, node.get());
}

bool TMJFileListController::moveLayerBreak(TMBVirtualUDFNode& target) {
    // Moving the layer break onto itself changes nothing, so it is refused before a transaction
    // begins.
    if (target.asLayerBreak()) return false;
    const TMBValue selection(TMBValue::Array{TMBValue(TMBValue::Dictionary{})});
    auto* model = static_cast<TMJModel*>(window_.beginTransactionWithState(selection, selectionStateKey));
    if (!model) return false;
    TMBVirtualUDFVolume& volume = *volumeOf(*model);
    // The volume must have a layer break here. Only its offset changes; its place among the root
    // group's children stays as it was.
    volume.layerBreak()->setSectorOffset(target.sectorOffset());
    return window_.endTransactionWithState(selection, selectionStateKey, TMJStrings::table().text(TMJMessage::moveLayerBreak));
}

bool TMJFileListController::moveCopiedNodes(const TMBValue::Array& references, TMBVirtualUDFNode* target) {
    if (references.empty()) return false;
    const TMBValue selection(references);
    auto* model = static_cast<TMJModel*>(window_.beginTransactionWithState(selection, selectionStateKey));
    if (!model) return false;
    TMBVirtualUDFVolume& volume = *volumeOf(*model);
    const bool locked = volume.areSectorOffsetsLocked();
    TMBRef<TMBVirtualUDFGroup> root = volume.rootGroup();
    std::vector<TMBRef<Node>> moved;
    for (const TMBValue& reference : references) {
        TMBRef<Node> node = rootGroupNodeForReference(volume, reference);
        // The rules are checked again on the mutable nodes, since the references may be older than
        // the model. Those that fail are skipped, and the others still move.
        if (!node || isUnselectableNode(*node, true, locked)) continue;
        // Two references to one node count once; otherwise the node would be inserted twice after
        // a single removal.
        if (std::none_of(moved.begin(), moved.end(), [&](const TMBRef<Node>& held) { return isSameNode(*held, *node); })) moved.push_back(node);
    }
    auto isMoved = [&](const Node& node) {
        return std::any_of(moved.begin(), moved.end(), [&](const TMBRef<Node>& held) { return isSameNode(*held, node); });
    };
    if (moved.empty()) {
        // The transaction is already open at this point, so it must be ended even though nothing
        // changed.
        window_.endTransaction();
        return false;
    }
    // The insertion point: the first child at or after the target that stays and can be a target.
    TMBRef<Node> before;
    bool reachedTarget = false;
    for (const TMBRef<Node>& child : root->groupChildren()) {
        // Once set, the flag stays set, so the search can go on past a target that is itself
        // moving. With a null target it is never set, before stays null and the nodes go to the
        // end.
        reachedTarget = reachedTarget || (target && isSameNode(*child, standInNode(*target)));
        if (reachedTarget && !isMoved(*child) && !isUntargetableNode(*child, true, locked, false)) {
            before = child;
            break;
        }
    }
    bool movesLayerBreak = false;
    // The references in moved keep the nodes alive while they are outside the group.
    for (const TMBRef<Node>& node : moved) root->removeGroupChild(node.get());
    // The index is taken after the removal, because removing nodes shifts the ones behind them.
    // With children A, B, C, D, moving B and D onto B makes C the insertion point; A and C remain,
    // C is at 1, and the result is A, B, D, C.
    std::size_t index = root->countOfGroupChildren();
    for (std::size_t i = 0; before && i < root->countOfGroupChildren(); ++i)
        if (isSameNode(*root->objectInGroupChildrenAtIndex(i), *before)) index = i;
    for (const TMBRef<Node>& node : moved) {
        // Advancing the index places each node behind the one before it, so the moved nodes keep
        // the order of the references.
        root->insertObjectInGroupChildrenAtIndex(node, index++);
        if (node->asLayerBreak()) {
            // A layer break placed by order gives up its fixed offset, which would otherwise still
            // tie it to its earlier sector.
            node->setHasSectorOffset(false);
            movesLayerBreak = true;
        }
    }
    const TMJMessage::Key undoName = movesLayerBreak ? TMJMessage::moveLayerBreak : TMJMessage::rearrangeFiles;
    return window_.endTransactionWithState(selection, selectionStateKey, TMJStrings::table().text(undoName));
}
