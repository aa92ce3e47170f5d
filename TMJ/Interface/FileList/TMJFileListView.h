#pragma once
// The file layout list's view: a tree of the file list model whose rows are dragged as file-list
// references and dropped between top-level rows; copy and paste go through the controller.
#include <QTreeView>

#include "TMBValue.h"

class TMJFileListController;
class TMJFileListModel;

class TMJFileListView : public QTreeView {
    Q_OBJECT
public:
    explicit TMJFileListView(QWidget* parent = nullptr);

    TMJFileListModel* fileListModel() const;
    // References of the selected rows, in list order.
    TMBValue::Array selectedReferences() const;
    // copyFileList / pasteFileList: through the clipboard under the private type.
    bool canCopyFileList() const;
    void copyFileList();
    bool canPasteFileList() const;
    void pasteFileList(TMJFileListController& controller);
    // Selects the rows of these references (after undo, redo and moves).
    void selectReferences(const TMBValue::Array& references);
};
