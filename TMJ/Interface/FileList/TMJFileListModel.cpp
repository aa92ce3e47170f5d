/*
 * Turns the volume's display tree into a two-level Qt item model and passes drags and drops to the
 * controller. topRows_ mirrors the root group's committed children, while children_ holds, in the
 * same row order, a snapshot of the nodes shown beneath each top-level row. Adapter signals drive
 * the updates: an "about to" signal opens the Qt change, and the matching finished signal brings
 * children_ into step before closing it. Text, colours, flags and drag references all start from
 * nodeAtIndex(). A drop changes no rows here; the controller's commit comes back through the
 * adapter.
 */
#include "TMJFileListModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QPalette>

#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFDisplayGroup.h"
#include "TMBVirtualUDFDisplayLink.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFGroup.h"
#include "TMJFileListController.h"
#include "TMJVolumeLayout.h"

namespace {
using Node = TMBVirtualUDFNode;
constexpr const char* lockedImage = "File Locked";
constexpr const char* unlockedImage = "File Unlocked";

QString text(const std::string& value) { return QString::fromStdString(value); }

// A segment is answered by the directory of the file it belongs to; without such a file, the
// node's own parent directory is used if it is a child node, else null.
TMBRef<TMBVirtualUDFDirectory> parentDirectoryOf(Node& node) {
    if (TMBVirtualUDFFileSegment* segment = node.asFileSegment())
        if (TMBRef<TMBVirtualUDFFile> file = segment->segmentedFile()) return file->directoryParent();
    if (TMBVirtualUDFChild* child = node.asChild()) return child->directoryParent();
    return nullptr;
}

// What the "Icon" column names: a lock for nodes whose place is fixed.
std::string lockImage(Node& node, bool areOffsetsLocked) {
    if (node.asVolumeBreak() || node.asVolumePreamble() || node.asVolumePostamble()) return lockedImage;
    const uint32_t placement = node.nodePlacement();
    // Segments with one of these placements show the lock whatever areOffsetsLocked says, so this
    // test has to come before the one on sector offsets.
    if (node.asFileSegment() &&
        (placement == Node::placementFirst || placement == Node::placementAfterLayerBreak || placement == Node::placementLast))
        return lockedImage;
    if ((node.asFileSegment() || node.asLayerBreak()) && node.hasSectorOffset()) return areOffsetsLocked ? lockedImage : unlockedImage;
    return {};
}

// False for nodes that are not segments and for segments without a file.
bool isUnverifiedFile(Node& node) {
    TMBVirtualUDFFileSegment* segment = node.asFileSegment();
    TMBRef<TMBVirtualUDFFile> file = segment ? segment->segmentedFile() : nullptr;
    return file && file->isSectorLengthUnverified();
}
}  // namespace

TMJFileListModel::TMJFileListModel(TMBVirtualUDFVolume& volume, TMJFileListController& controller, QObject* parent)
    : QAbstractItemModel(parent), volume_(static_cast<TMBVirtualUDFVolume*>(volume.immutableSelf())), controller_(controller) {
    // The adapter serves for its rows, elements and signals alone; cell contents come from
    // displayValue(), so its data function returns nothing.
    topRows_ = std::make_unique<TMBCollectionItemModel>(*volume_->rootDisplayGroup(), "groupChildren",
                                                        [](const TMBValue&, int) { return QVariant(); });
    // children_ needs one entry per top-level row, even an empty one, because the handlers below
    // index and erase by row number.
    for (int row = 0; row < topRows_->rowCount(); ++row) children_.push_back(childrenOfTopRow(row));
    // rowCount() reads the adapter directly, so the insertion has to be announced while the
    // adapter still has its old count. insertTopRows() closes it.
    connect(topRows_.get(), &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(topRows_.get(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) { insertTopRows(first, last); });
    connect(topRows_.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(topRows_.get(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) { removeTopRows(first, last); });
    connect(topRows_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { changeTopRows(first.row(), last.row()); });
    connect(topRows_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The snapshots are rebuilt before endResetModel(), since views may ask for rows as soon as
    // the reset ends.
    connect(topRows_.get(), &QAbstractItemModel::modelReset, this, [this] {
        children_.clear();
        for (int row = 0; row < topRows_->rowCount(); ++row) children_.push_back(childrenOfTopRow(row));
        endResetModel();
    });
}

TMJFileListModel::~TMJFileListModel() = default;

// Gives an empty array when nodes are not expandable or the row is no display group. The children
// are read from the live group, not from the element the adapter holds.
TMBValue::Array TMJFileListModel::childrenOfTopRow(int row) const {
    if (!areNodesExpandable_) return {};
    TMBRef<Node> node = topRows_->elementAtRow(row).object<Node>();
    TMBVirtualUDFDisplayGroup* shown = node ? node->asDisplayGroup() : nullptr;
    if (!shown) return {};
    TMBValue::Array children;
    for (const TMBRef<Node>& child : TMJFileListController::liveDisplayGroup(*shown).groupChildren()) children.emplace_back(TMBRef<TMBObject>(child));
    return children;
}

void TMJFileListModel::insertTopRows(int first, int last) {
    // Going upwards puts each entry at its final place: inserting rows 1 to 2 into [A, B] gives
    // [A, new 1, new 2, B].
    for (int row = first; row <= last; ++row) children_.insert(children_.begin() + row, childrenOfTopRow(row));
    endInsertRows();
    // The row above measures its padding to what follows it, so its Padding cell is out of date
    // once the neighbour changes.
    if (first > 0) emit dataChanged(index(first - 1, paddingColumn), index(first - 1, paddingColumn));
}

void TMJFileListModel::removeTopRows(int first, int last) {
    // erase() excludes its end, hence the + 1: rows 1 to 2 erase from begin + 1 up to, but not
    // including, begin + 3.
    children_.erase(children_.begin() + first, children_.begin() + last + 1);
    endRemoveRows();
    if (first > 0) emit dataChanged(index(first - 1, paddingColumn), index(first - 1, paddingColumn));
}

// A changed top-level row may hold other children: the old ones go, the new ones come.
void TMJFileListModel::changeTopRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const QModelIndex parent = index(row, 0);
        const std::size_t at = static_cast<std::size_t>(row);
        if (!children_[at].empty()) {
            // Qt wants the range inclusive and announced before the data changes: three children
            // are removed as rows 0 to 2. An empty list is skipped because its range would end at
            // -1.
            beginRemoveRows(parent, 0, static_cast<int>(children_[at].size()) - 1);
            children_[at].clear();
            endRemoveRows();
        }
        // Fetched only after the old children are gone, so removal and insertion are two complete,
        // separate changes under the same parent.
        TMBValue::Array fresh = childrenOfTopRow(row);
        if (!fresh.empty()) {
            beginInsertRows(parent, 0, static_cast<int>(fresh.size()) - 1);
            children_[at] = std::move(fresh);
            endInsertRows();
        }
    }
    // Starts one row early because the previous row's padding depends on this one; a change from
    // row 4 on repaints from row 3, and one from row 0 stays at 0.
    emit dataChanged(index(std::max(first - 1, 0), 0), index(last, columnCount_ - 1));
}

void TMJFileListModel::setAreNodesExpandable(bool expandable) {
    if (expandable == areNodesExpandable_) return;
    // Set before changeTopRows(), since childrenOfTopRow() reads it to decide whether a row has
    // children. The closing dataChanged there also updates the group cells, which display numbers
    // only while collapsed.
    areNodesExpandable_ = expandable;
    if (topRows_->rowCount() > 0) changeTopRows(0, topRows_->rowCount() - 1);
}

void TMJFileListModel::refreshRows() {
    const int rows = rowCount();
    if (rows == 0) return;
    emit dataChanged(index(0, 0), index(rows - 1, columnCount_ - 1));
    for (int row = 0; row < rows; ++row) {
        const int count = static_cast<int>(children_[static_cast<std::size_t>(row)].size());
        // A dataChanged range must lie under a single parent, so each group's children need a
        // signal of their own.
        if (count > 0) emit dataChanged(index(0, 0, index(row, 0)), index(count - 1, columnCount_ - 1, index(row, 0)));
    }
}

QModelIndex TMJFileListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount_ || row >= rowCount(parent)) return {};
    // The internal id encodes the level: 0 marks a top-level row, and a child carries its parent's
    // row plus one. A child of row 4 has id 5, and the plus one keeps children of row 0 apart from
    // top-level rows.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex TMJFileListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || isTopLevel(child)) return {};
    // Reverses the encoding of index(): id 5 gives row 4. Parents are given in column 0, the
    // column under which rowCount() reports children.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int TMJFileListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return topRows_->rowCount();
    // Children of a group have no rows below them, which limits the tree to two levels.
    if (!isTopLevel(parent) || parent.column() != 0) return 0;
    const std::size_t row = static_cast<std::size_t>(parent.row());
    // The bounds test covers the moment when the adapter already has a new row but insertTopRows()
    // has not yet added its entry.
    return row < children_.size() ? static_cast<int>(children_[row].size()) : 0;
}

int TMJFileListModel::columnCount(const QModelIndex& parent) const { return columnCount_; }

// Top-level nodes come from the adapter and child nodes from the snapshot in children_. An invalid
// index, or a child position the snapshot does not hold, gives null.
TMBRef<TMBVirtualUDFNode> TMJFileListModel::nodeAtIndex(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    if (isTopLevel(index)) return topRows_->elementAtRow(index.row()).object<Node>();
    const std::size_t parentRow = index.internalId() - 1;
    if (parentRow >= children_.size() || static_cast<std::size_t>(index.row()) >= children_[parentRow].size()) return nullptr;
    return children_[parentRow][static_cast<std::size_t>(index.row())].object<Node>();
}

TMBValue::Array TMJFileListModel::topLevelNodes() const {
    TMBValue::Array nodes;
    for (int row = 0; row < topRows_->rowCount(); ++row) nodes.push_back(topRows_->elementAtRow(row));
    return nodes;
}

bool TMJFileListModel::isLocked() const { return volume_->areSectorOffsetsLocked(); }

TMBValue TMJFileListModel::referenceAtIndex(const QModelIndex& index) const {
    TMBRef<Node> node = nodeAtIndex(index);
    return node ? TMJFileListController::pasteboardReferenceForNode(*node, isTopLevel(index), isLocked()) : TMBValue();
}

// Matches by comparing reference values, so rows can be found again after a move has changed their
// positions. Nodes without a reference are passed over, and results come in row order.
QModelIndexList TMJFileListModel::indexesForReferences(const TMBValue::Array& references) const {
    QModelIndexList found;
    for (int row = 0; row < topRows_->rowCount(); ++row) {
        const TMBValue reference = referenceAtIndex(index(row, 0));
        if (!reference.isNone() && std::find(references.begin(), references.end(), reference) != references.end()) found.append(index(row, 0));
    }
    return found;
}

// The gap to the next row that holds data: its start − this start − this length; none for the last row
// or no gap.
std::optional<int64_t> TMJFileListModel::padding(const QModelIndex& index) const {
    // Picks the node whose sectors count for a row: a group counts through its live version, and
    // only if that holds placed nodes; other nodes stand for themselves.
    auto placed = [](const TMBRef<Node>& node) -> Node* {
        if (!node) return nullptr;
        TMBVirtualUDFDisplayGroup* group = node->asDisplayGroup();
        if (!group) return node.get();
        TMBVirtualUDFDisplayGroup& live = TMJFileListController::liveDisplayGroup(*group);
        return live.holdsPlacedNodes() ? &live : nullptr;
    };
    Node* node = placed(nodeAtIndex(index));
    Node* following = nullptr;
    // Looks down the rows under the same parent, skipping those without placed data, until
    // sibling() returns an invalid index past the last row.
    for (QModelIndex next = index.sibling(index.row() + 1, 0); next.isValid() && !following; next = next.sibling(next.row() + 1, 0))
        following = placed(nodeAtIndex(next));
    if (!node || !following) return std::nullopt;
    // Signed, so an overlap shows as a negative number. With start 100 and length 20, a next start
    // of 150 gives 30, 110 gives -10, and 120 gives 0, which is reported as no gap.
    const int64_t gap = int64_t(following->sectorStart()) - node->sectorStart() - node->sectorLength();
    return gap == 0 ? std::nullopt : std::optional<int64_t>(gap);
}

// Chooses a cell's text by kind of node, testing groups first, then links, then placed nodes. An
// empty QVariant leaves the cell blank.
QVariant TMJFileListModel::displayValue(Node& node, int column, const QModelIndex& index) const {
    const bool collapsed = !areNodesExpandable_;
    Node& shown = node.asDisplayGroup() ? TMJFileListController::liveDisplayGroup(*node.asDisplayGroup()) : node;
    const QVariant start = QVariant::fromValue<qulonglong>(shown.sectorStart()), length = QVariant::fromValue<qulonglong>(shown.sectorLength());
    // Kept as a lambda so that the walk over following rows in padding() runs only for a Padding
    // cell.
    auto gap = [&]() -> QVariant {
        std::optional<int64_t> value = padding(index);
        return value ? QVariant::fromValue<qlonglong>(*value) : QVariant();
    };
    if (TMBVirtualUDFDisplayGroup* group = shown.asDisplayGroup()) {
        Node& original = TMJFileListController::standInNode(node);
        switch (column) {
        case typeColumn: return text(original.nodeType());
        case fileColumn: return QFileInfo(text(original.nodeName())).completeBaseName();
        case pathColumn: {
            // A parent group's path takes precedence; the directory is consulted only when there
            // is no such group.
            if (TMBVirtualUDFGroup* parentGroup = original.groupParent() ? original.groupParent()->asGroup() : nullptr) return text(parentGroup->groupPath());
            TMBRef<TMBVirtualUDFDirectory> directory = parentDirectoryOf(original);
            return directory ? text(directory->directoryPath()) : QVariant();
        }
        // Group totals appear only while collapsed; when nodes are expandable, the children can
        // show their own extents and sizes.
        case extentColumn: return collapsed && group->holdsPlacedNodes() ? start : QVariant();
        case sizeColumn: return collapsed && group->holdsPlacedNodes() ? length : QVariant();
        case paddingColumn: return collapsed ? gap() : QVariant();
        default: return {};
        }
    }
    if (TMBVirtualUDFDisplayLink* link = node.asDisplayLink()) {
        TMBRef<Node> linked = link->originalNode();
        if (column == typeColumn) return text(node.nodeType());
        // Blank columns are settled before the recursion, so the linked node is asked only for
        // file, path and extent. The size is thus not repeated at the link's row.
        if (!linked || column == sizeColumn || column == paddingColumn || column == iconColumn) return {};
        return displayValue(*linked, column, index);
    }
    if (column == iconColumn) return text(lockImage(node, isLocked()));
    if (column == typeColumn) return node.asFileSegment() ? text(TMJVolumeLayout::kindOfSegment(*node.asFileSegment())) : text(node.nodeType());
    if (TMBVirtualUDFFileSegment* segment = node.asFileSegment()) {
        TMBRef<TMBVirtualUDFFile> file = segment->segmentedFile();
        TMBRef<TMBVirtualUDFDirectory> directory = parentDirectoryOf(node);
        switch (column) {
        case fileColumn: return file ? text(file->outputNodeName()) : QVariant();
        case pathColumn: return directory ? text(directory->directoryPath()) : QVariant();
        case extentColumn: return start;
        case sizeColumn: return length;
        case paddingColumn: return gap();
        default: return {};
        }
    }
    // A layer break has a position but no size: arrows replace the file name, and the remaining
    // columns stay blank.
    if (node.asLayerBreak()) {
        if (column == fileColumn) return QString::fromUtf8("⇡⇣");
        return column == extentColumn ? start : QVariant();
    }
    if (node.asVolumeBreak()) return column == extentColumn ? start : QVariant();
    if (column == extentColumn) return start;
    if (column == sizeColumn) return length;
    return {};
}

// Affects text colour only; flags() decides separately what can be selected. An unselectable node
// greys its whole row, an unreliable offset greys the three number columns, and an unverified file
// length greys Size and Padding, since the gap is computed from the length.
bool TMJFileListModel::isDisabledCell(Node& node, int column, bool isTopLevel) const {
    if (TMJFileListController::isUnselectableNode(node, isTopLevel, isLocked())) return true;
    if (column == extentColumn) return node.isSectorOffsetUnreliable();
    if (column == sizeColumn || column == paddingColumn) return node.isSectorOffsetUnreliable() || isUnverifiedFile(node);
    return false;
}

QVariant TMJFileListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    TMBRef<Node> node = nodeAtIndex(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole: return displayValue(*node, index.column(), index);
    case Qt::ForegroundRole: {
        const QPalette::ColorGroup group = isDisabledCell(*node, index.column(), isTopLevel(index)) ? QPalette::Disabled : QPalette::Active;
        return QApplication::palette().brush(group, QPalette::Text);
    }
    case Qt::TextAlignmentRole:
        // Relies on Extent, Size and Padding being the last columns of the enum, so one comparison
        // covers the numbers.
        return index.column() >= extentColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
    }
}

QVariant TMJFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The order must match the Column enum, which also fixes the array's size.
    static const char* titles[columnCount_] = {"", "Type", "File", "Path", "Extent", "Size", "Padding"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_) return {};
    return QString(titles[section]);
}

Qt::ItemFlags TMJFileListModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the root, the one place flagged as a drop target; rows
    // themselves are not, so drops land between them.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    TMBRef<Node> node = nodeAtIndex(index);
    // Rows are marked childless by default, and the mark is lifted only for top-level groups while
    // nodes are expandable.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (isTopLevel(index) && node && node->asDisplayGroup() && areNodesExpandable_) flags &= ~Qt::ItemNeverHasChildren;
    if (node && !TMJFileListController::isUnselectableNode(*node, isTopLevel(index), isLocked())) flags |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TMJFileListModel::mimeTypes() const { return {TMJFileListController::pasteboardType()}; }

QMimeData* TMJFileListModel::mimeData(const QModelIndexList& indexes) const {
    TMBValue::Array references;
    for (const QModelIndex& index : indexes) {
        // Qt passes an index for each selected cell, so two full rows arrive as 14 indexes;
        // keeping column 0 yields two references.
        if (index.column() != 0) continue;
        const TMBValue reference = referenceAtIndex(index);
        if (!reference.isNone()) references.push_back(reference);
    }
    // A null result makes the Qt view start no drag.
    if (references.empty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(TMJFileListController::pasteboardType(), TMJFileListController::encodedReferences(references));
    return data;
}

// Drops go into the root only, before a top-level row; `row` -1 (on the empty area) is the end.
bool TMJFileListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const {
    if (!data || !data->hasFormat(TMJFileListController::pasteboardType())) return false;
    // A drop onto a top-level row means before that row, while one onto a child gives -1 and is
    // refused. With five rows, the empty area gives 5, one past the last row.
    const int before = parent.isValid() ? (isTopLevel(parent) ? parent.row() : -1) : (row < 0 ? rowCount() : row);
    if (before < 0) return false;
    const TMBValue::Array references = TMJFileListController::decodedReferences(data->data(TMJFileListController::pasteboardType()));
    // A negative result refuses the drop; otherwise it is the position that dropMimeData() passes
    // on to acceptDrop().
    return controller_.validateDrop(references, topLevelNodes(), before) >= 0;
}

bool TMJFileListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    // No level check is needed here: canDropMimeData() has already refused parents that are not
    // top-level.
    const int before = parent.isValid() ? parent.row() : (row < 0 ? rowCount() : row);
    const TMBValue::Array references = TMJFileListController::decodedReferences(data->data(TMJFileListController::pasteboardType()));
    const TMBValue::Array nodes = topLevelNodes();
    // The position goes through validateDrop() again because the controller may return another one
    // than `before`. Both calls get the same node list, so the position refers to the same rows.
    controller_.acceptDrop(references, nodes, controller_.validateDrop(references, nodes, before));
    // The list follows the commit itself: the view must not remove the dragged rows.
    return false;
}
