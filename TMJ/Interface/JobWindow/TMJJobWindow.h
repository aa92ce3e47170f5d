#pragma once
// The job window: the tabs Files (authoring fields and the file layout list), Source and Errors, a
// toolbar with one selectable item per tab, the window's menus (File, Edit bound to the document's undo manager, Window, Help), and the sheets
// of its document. Thin: values and changes go through TMJJobWinController.
#include <QMainWindow>

#include "TMJJobWinController.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolBar;
class TMJAppDelegate;
class TMJFileListView;

class TMJJobWindow : public QMainWindow {
    Q_OBJECT
public:
    TMJJobWindow(TMJDocument& document, TMJAppDelegate& delegate, QWidget* parent = nullptr);
    ~TMJJobWindow() override;

    TMJJobWinController& controller() { return controller_; }
    TMJDocument& document() { return controller_.document(); }
    QTabWidget* tabs() const { return tabs_; }
    TMJFileListView* fileListView() const { return fileList_; }
    QTableView* sourceListView() const { return sourceList_; }
    QTableView* errorListView() const { return errorList_; }
    QLineEdit* volumeIdentifierField() const { return volumeIdentifier_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The toolbar item of that tab identifier; null for none.
    QAction* toolbarItem(const QString& identifier) const;
    // Shows the tab of that identifier ("Files", "Source", "Errors"); the Errors tab only with problems.
    bool showTab(const QString& identifier);
    // Refreshes titles, fields and menu items from the document and the controller.
    void refresh();
    // Files dropped on the window: jobs open, sources are imported.
    void openDroppedFiles(const QMimeData& data);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeFilesTab();
    QTableView* makeTable(QWidget* parent);
    void makeMenus();
    void makeToolbar();
    // toolbarSelect: shows the tab of the item's tag.
    void toolbarSelect(const QAction& item);
    // Checks the item of the shown tab; the Errors item's image and enabled state follow the problems.
    void refreshToolbar();
    void takeModels();
    void refreshFields();
    void refreshMenus();

    TMJJobWinController controller_;
    TMJAppDelegate& delegate_;
    QTabWidget* tabs_ = nullptr;
    TMJFileListView* fileList_ = nullptr;
    QTableView* sourceList_ = nullptr;
    QTableView* errorList_ = nullptr;
    QLineEdit* volumeIdentifier_ = nullptr;
    QLineEdit* isan_ = nullptr;
    QLineEdit* author_ = nullptr;
    QLineEdit* studio_ = nullptr;
    QLineEdit* managedCopyURI_ = nullptr;
    QComboBox* media_ = nullptr;
    QComboBox* mediaSize_ = nullptr;
    QComboBox* layers_ = nullptr;
    QComboBox* outputFormat_ = nullptr;
    QSpinBox* regions_ = nullptr;
    QSpinBox* bdcmfVersion_ = nullptr;
    QCheckBox* lockOffsets_ = nullptr;
    QCheckBox* expandable_ = nullptr;
    QLabel* layerSizes_ = nullptr;
    QLabel* outputExplanation_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* save_ = nullptr;
    QAction* revert_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* errorsTab_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* errorsItem_ = nullptr;
    bool isRefreshing_ = false;
};
