#pragma once
// The file layout list as a Qt item model: the top-level rows follow the committed children of the
// volume's root display group through the collection adapter (row insertions, removals and changes,
// never a reset at a commit); display groups show their children while nodes are expandable. Columns
// "Icon", "Type", "File", "Path", "Extent", "Size", "Padding"; drags carry file-list references.
#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "TMBCollectionItemModel.h"
#include "TMBVirtualUDFVolume.h"

class TMJFileListController;

class TMJFileListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { iconColumn, typeColumn, fileColumn, pathColumn, extentColumn, sizeColumn, paddingColumn, columnCount_ };
    // `volume` is any twin of the job's virtual volume.
    TMJFileListModel(TMBVirtualUDFVolume& volume, TMJFileListController& controller, QObject* parent = nullptr);
    ~TMJFileListModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

    bool areNodesExpandable() const { return areNodesExpandable_; }
    void setAreNodesExpandable(bool expandable);
    // Sectors, lengths and locks may change with any commit: every row is told (no reset).
    void refreshRows();

    // The committed node of a row, and the top-level nodes in list order.
    TMBRef<TMBVirtualUDFNode> nodeAtIndex(const QModelIndex& index) const;
    TMBValue::Array topLevelNodes() const;
    // The reference of a row's node, none for a node that cannot travel.
    TMBValue referenceAtIndex(const QModelIndex& index) const;
    // The top-level rows whose references are among these.
    QModelIndexList indexesForReferences(const TMBValue::Array& references) const;

private:
    TMBValue::Array childrenOfTopRow(int row) const;
    void insertTopRows(int first, int last);
    void removeTopRows(int first, int last);
    void changeTopRows(int first, int last);
    bool isTopLevel(const QModelIndex& index) const { return index.internalId() == 0; }
    bool isLocked() const;
    QVariant displayValue(TMBVirtualUDFNode& node, int column, const QModelIndex& index) const;
    bool isDisabledCell(TMBVirtualUDFNode& node, int column, bool isTopLevel) const;
    std::optional<int64_t> padding(const QModelIndex& index) const;

    TMBRef<TMBVirtualUDFVolume> volume_;  // the immutable twin
    TMJFileListController& controller_;
    std::unique_ptr<TMBCollectionItemModel> topRows_;
    std::vector<TMBValue::Array> children_;  // the shown children of each top-level row
    bool areNodesExpandable_ = false;
};
