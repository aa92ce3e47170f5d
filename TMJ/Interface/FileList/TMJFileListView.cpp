/*
 * Sets up a row-selecting tree view with drag and drop, and moves file-list references between the
 * selection, the clipboard and the controller. Copying collects references through the model, and
 * pasting decodes them and hands them over with the first selected row as the target.
 * selectReferences() goes the other way, from references back to selected rows.
 */
#include "TMJFileListView.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "TMJFileListController.h"
#include "TMJFileListModel.h"

TMJFileListView::TMJFileListView(QWidget* parent) : QTreeView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // With overwriting off, the drop indicator offers places between rows instead of replacing an
    // item.
    setDragDropOverwriteMode(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
}

// Null when no model is set or it is of another type; the callers below then do nothing.
TMJFileListModel* TMJFileListView::fileListModel() const { return qobject_cast<TMJFileListModel*>(model()); }

TMBValue::Array TMJFileListView::selectedReferences() const {
    TMBValue::Array references;
    TMJFileListModel* list = fileListModel();
    if (!list) return references;
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows() promises no row order, so the indexes are sorted before their references are
    // collected.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows) {
        const TMBValue reference = list->referenceAtIndex(row);
        if (!reference.isNone()) references.push_back(reference);
    }
    return references;
}

// A selection made up only of nodes without a reference counts as nothing to copy.
bool TMJFileListView::canCopyFileList() const { return !selectedReferences().empty(); }

void TMJFileListView::copyFileList() {
    const TMBValue::Array references = selectedReferences();
    if (references.empty()) return;
    auto* data = new QMimeData;
    data->setData(TMJFileListController::pasteboardType(), TMJFileListController::encodedReferences(references));
    // The clipboard takes ownership of the data object.
    QApplication::clipboard()->setMimeData(data);
}

bool TMJFileListView::canPasteFileList() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A selection is required because pasteFileList() takes its insertion place from it.
    return data && data->hasFormat(TMJFileListController::pasteboardType()) && selectionModel() && selectionModel()->hasSelection();
}

// The pasted references go before the first selected row when that row is a top-level target.
void TMJFileListView::pasteFileList(TMJFileListController& controller) {
    TMJFileListModel* list = fileListModel();
    if (!list || !canPasteFileList()) return;
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    const QModelIndex first = rows.front();
    const TMBValue::Array references = TMJFileListController::decodedReferences(QApplication::clipboard()->mimeData()->data(TMJFileListController::pasteboardType()));
    // If the first row after sorting is a child of a group, nothing is pasted.
    if (!first.parent().isValid()) controller.pasteReferences(references, list->topLevelNodes(), first.row());
}

void TMJFileListView::selectReferences(const TMBValue::Array& references) {
    TMJFileListModel* list = fileListModel();
    if (!list) return;
    QItemSelection selection;
    // Each range runs from the first column to Padding, the last one, so the whole row is covered.
    for (const QModelIndex& index : list->indexesForReferences(references)) selection.select(index, index.siblingAtColumn(TMJFileListModel::paddingColumn));
    // Clears the old selection even when no reference matches, leaving nothing selected.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
