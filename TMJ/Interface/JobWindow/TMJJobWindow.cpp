/*
 * Builds the job window's tabs, menus and toolbar and keeps them in step with the controller. User
 * input goes to a controller setter, or to the document and the application delegate for menu
 * commands; the controller's signals come back to takeModels, which hands the views their lists,
 * and to refresh, which rewrites fields, menus and toolbar. Widgets are wired to signals that only
 * user actions send, or that refresh does not trigger, so showing a value does not write it back.
 * The tab texts double as identifiers, and some code relies on the tab order Files, Source,
 * Errors.
 */
#include "TMJJobWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "TMJAppDelegate.h"
#include "TMJDocument.h"
#include "TMJFileListView.h"

namespace {
// The setter runs once editing ends, when the user changed the field.
void onEdited(QLineEdit* field, QObject* context, const std::function<void(const QString&)>& setter) {
    // The setter is captured by copy, since the reference passed in may be gone long before
    // editing ends.
    QObject::connect(field, &QLineEdit::editingFinished, context, [field, setter] {
        // Qt sends editingFinished on Return and again when focus leaves; the modified flag lets
        // only a real edit through.
        if (field->isModified()) setter(field->text());
        // Cleared after the setter, so that the focus loss following a Return does not send the
        // same text twice.
        field->setModified(false);
    });
}

void setText(QLineEdit* field, const QString& text) {
    // Leaves a field alone while the user is typing in it. A refresh caused by something else,
    // such as a change of the document's state, would otherwise wipe the unfinished text.
    if (!field->hasFocus() || !field->isModified()) field->setText(text);
}

void setIndex(QComboBox* box, int index) {
    // The window listens to activated, which a call from code does not send; the blocker also
    // silences currentIndexChanged for other listeners.
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}
}  // namespace

TMJJobWindow::TMJJobWindow(TMJDocument& document, TMJAppDelegate& delegate, QWidget* parent)
    : QMainWindow(parent), controller_(document), delegate_(delegate) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);
    tabs_ = new QTabWidget(this);
    // The order in which tabs are added counts: refreshMenus takes index 0 for Files and
    // refreshFields takes index 2 for Errors. The texts count too, as showTab and toolbarItem
    // search by them.
    tabs_->addTab(makeFilesTab(), TMJJobWinController::filesTab);
    auto* sourceTab = new QWidget(this);
    auto* sourceLayout = new QVBoxLayout(sourceTab);
    sourceLabel_ = new QLabel(sourceTab);
    sourceLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sourceList_ = makeTable(sourceTab);
    sourceLayout->addWidget(sourceLabel_);
    sourceLayout->addWidget(sourceList_, 1);
    tabs_->addTab(sourceTab, TMJJobWinController::sourceTab);
    errorList_ = makeTable(this);
    tabs_->addTab(errorList_, TMJJobWinController::errorsTab);
    setCentralWidget(tabs_);
    // Menus and toolbar must exist before takeModels, because it ends in refresh, which uses their
    // actions.
    makeMenus();
    makeToolbar();
    // The controller built its first lists in its own constructor, before any signal could be
    // connected here, so they are fetched by hand.
    takeModels();
    connect(&controller_, &TMJJobWinController::modelsReplaced, this, &TMJJobWindow::takeModels);
    connect(&controller_, &TMJJobWinController::valuesChanged, this, &TMJJobWindow::refresh);
    connect(&controller_, &TMJJobWinController::fileSelectionRequested, fileList_, &TMJFileListView::selectReferences);
    connect(&controller_, &TMJJobWinController::errorPresented, this,
            [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); });
    connect(&document, &TMJDocument::documentStateChanged, this, &TMJJobWindow::refresh);
    resize(1000, 700);
    refresh();
}

TMJJobWindow::~TMJJobWindow() = default;

QTableView* TMJJobWindow::makeTable(QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    return table;
}

QWidget* TMJJobWindow::makeFilesTab() {
    auto* tab = new QWidget(this);
    auto* form = new QFormLayout;
    volumeIdentifier_ = new QLineEdit(tab);
    isan_ = new QLineEdit(tab);
    author_ = new QLineEdit(tab);
    studio_ = new QLineEdit(tab);
    managedCopyURI_ = new QLineEdit(tab);
    media_ = new QComboBox(tab);
    // The row number is what the code works with here and in the boxes below: row 1 means BD, and
    // in the layers box row 0 means one layer. Reordering the entries changes what they set.
    media_->addItems({"DVD", "BD"});
    mediaSize_ = new QComboBox(tab);
    mediaSize_->addItems({"12 cm", "8 cm"});
    layers_ = new QComboBox(tab);
    layers_->addItems({"Single Layer", "Dual Layer"});
    outputFormat_ = new QComboBox(tab);
    outputFormat_->addItems(TMJJobWinController::outputFormatTitles());
    outputExplanation_ = new QLabel(tab);
    regions_ = new QSpinBox(tab);
    // The spin box holds its value within these bounds, so the later cast to unsigned never meets
    // a negative number.
    regions_->setRange(0, 255);
    bdcmfVersion_ = new QSpinBox(tab);
    bdcmfVersion_->setRange(0, 255);
    lockOffsets_ = new QCheckBox("Preserve original locations", tab);
    expandable_ = new QCheckBox("Expand groups", tab);
    layerSizes_ = new QLabel(tab);
    form->addRow("Volume identifier:", volumeIdentifier_);
    form->addRow("ISAN:", isan_);
    form->addRow("Author:", author_);
    form->addRow("Authoring studio:", studio_);
    form->addRow("Managed copy URI:", managedCopyURI_);
    form->addRow("Media:", media_);
    form->addRow("Media size:", mediaSize_);
    form->addRow("Layers:", layers_);
    form->addRow("Output format:", outputFormat_);
    form->addRow("", outputExplanation_);
    form->addRow("Regions prohibited:", regions_);
    form->addRow("BDCMF version:", bdcmfVersion_);
    form->addRow("", lockOffsets_);
    form->addRow("Layers in sectors:", layerSizes_);
    form->addRow("", expandable_);
    // Each text field reaches its setter once per finished edit, so typing a name makes one undo
    // step and not one per letter.
    onEdited(volumeIdentifier_, this, [this](const QString& value) { controller_.setVolumeIdentifier(value); });
    onEdited(isan_, this, [this](const QString& value) { controller_.setVolumeISAN(value); });
    onEdited(author_, this, [this](const QString& value) { controller_.setAuthor(value); });
    onEdited(studio_, this, [this](const QString& value) { controller_.setAuthoringStudio(value); });
    onEdited(managedCopyURI_, this, [this](const QString& value) { controller_.setManagedCopyURI(value); });
    connect(media_, &QComboBox::activated, this, [this](int index) { controller_.setIsBDMedia(index == 1); });
    // The row number itself is passed as the size: 12 cm passes 0 and 8 cm passes 1. Zero is also
    // what the controller sets when the media type changes.
    connect(mediaSize_, &QComboBox::activated, this, [this](int index) { controller_.setMediaSize(static_cast<uint32_t>(index)); });
    // Rows count from 0 and layers from 1, so "Dual Layer" in row 1 passes 2.
    connect(layers_, &QComboBox::activated, this, [this](int index) { controller_.setNumberOfLayers(static_cast<uint32_t>(index + 1)); });
    connect(outputFormat_, &QComboBox::activated, this, [this](int index) { controller_.setOutputFormat(index); });
    // Waits for the end of editing; reacting to each value would make typing 12 record 1 first.
    // Merely leaving the box also fires this, and the setter then finds an equal value and does
    // nothing.
    connect(regions_, &QSpinBox::editingFinished, this, [this] { controller_.setRegionAvailability(static_cast<uint32_t>(regions_->value())); });
    connect(bdcmfVersion_, &QSpinBox::editingFinished, this, [this] { controller_.setBdcmfVersion(static_cast<uint32_t>(bdcmfVersion_->value())); });
    // Uses clicked rather than toggled, because refreshFields calls setChecked, which sends
    // toggled and would start a transaction from a refresh.
    connect(lockOffsets_, &QCheckBox::clicked, this, [this](bool checked) { controller_.setAreSectorOffsetsLocked(checked); });
    // Here toggled is fine, since refresh does not write this box and the setter only changes how
    // the list is shown.
    connect(expandable_, &QCheckBox::toggled, this, [this](bool checked) { controller_.setAreNodesExpandable(checked); });

    fileList_ = new TMJFileListView(tab);
    auto* fields = new QWidget(tab);
    // Installing the form moves its widgets from the tab to this container, so the splitter can
    // size them as one pane.
    fields->setLayout(form);
    auto* splitter = new QSplitter(Qt::Horizontal, tab);
    splitter->addWidget(fields);
    splitter->addWidget(fileList_);
    // Pane 1 is the file list: it takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(splitter);
    return tab;
}

void TMJJobWindow::makeMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    delegate_.addApplicationFileActions(*file);
    file->addSeparator();
    file->addAction("&Close", QKeySequence::Close, this, &QWidget::close);
    // Actions kept in members are those whose text or enabled state refreshMenus updates.
    save_ = file->addAction("&Save", QKeySequence::Save, this, [this] { delegate_.documentController().saveDocument(document()); });
    file->addAction("Save &As…", QKeySequence::SaveAs, this, [this] {
        const QString path = delegate_.prompts().chooseSaveLocation(document().displayName() + ".tamber");
        // An empty path means no location was chosen, and nothing is saved.
        if (!path.isEmpty()) delegate_.documentController().saveDocumentAs(document(), path);
    });
    revert_ = file->addAction("&Revert to Saved", this, [this] { delegate_.documentController().revertDocument(document()); });
    file->addSeparator();
    file->addAction("&Export Disc Image…", this, [this] { delegate_.exportDiscImage(document()); });
    delegate_.addOutputActions(*file, document());
    file->addSeparator();
    delegate_.addQuitAction(*file);

    QMenu* edit = menuBar()->addMenu("&Edit");
    undo_ = edit->addAction("Undo", QKeySequence::Undo, this, [this] { document().undo(); });
    redo_ = edit->addAction("Redo", QKeySequence::Redo, this, [this] { document().redo(); });
    undo_->setObjectName("undoAction");
    redo_->setObjectName("redoAction");
    edit->addSeparator();
    copy_ = edit->addAction("&Copy", QKeySequence::Copy, this, [this] { fileList_->copyFileList(); });
    paste_ = edit->addAction("&Paste", QKeySequence::Paste, this, [this] { fileList_->pasteFileList(controller_.fileListController()); });
    edit->addSeparator();
    delegate_.addPreferencesAction(*edit);
    // The selection and the clipboard can change without a refresh of the window, so Copy and
    // Paste are checked again as the menu opens.
    connect(edit, &QMenu::aboutToShow, this, &TMJJobWindow::refreshMenus);

    QMenu* window = menuBar()->addMenu("&Window");
    window->addAction("Files", QKeySequence("Ctrl+1"), this, [this] { showTab(TMJJobWinController::filesTab); });
    window->addAction("Source", QKeySequence("Ctrl+2"), this, [this] { showTab(TMJJobWinController::sourceTab); });
    errorsTab_ = window->addAction("Errors", QKeySequence("Ctrl+3"), this, [this] { showTab(TMJJobWinController::errorsTab); });
    window->addSeparator();
    delegate_.addWindowActions(*window);
    delegate_.addHelpActions(*menuBar()->addMenu("&Help"));
}

void TMJJobWindow::makeToolbar() {
    toolbar_ = addToolBar("Tabs");
    toolbar_->setObjectName("tabsToolbar");
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // An action group is exclusive by default: checking one item unchecks the others, so the
    // toolbar shows a single current tab.
    auto* items = new QActionGroup(this);
    const std::pair<int, QStyle::StandardPixmap> tags[] = {{TMJJobWinController::filesTag, QStyle::SP_DirIcon},
                                                            {TMJJobWinController::sourceTag, QStyle::SP_DriveCDIcon},
                                                            {TMJJobWinController::errorsTag, QStyle::SP_MessageBoxWarning}};
    for (const auto& [tag, icon] : tags) {
        QAction* item = toolbar_->addAction(style()->standardIcon(icon), TMJJobWinController::tabIdentifierForTag(tag));
        item->setCheckable(true);
        // The tag is the link from an item to its tab; toolbarSelect and toolbarItem both read it
        // back.
        item->setData(tag);
        items->addAction(item);
        // Only a user's click sends triggered, so the setChecked call in refreshToolbar does not
        // come back here.
        connect(item, &QAction::triggered, this, [this, item] { toolbarSelect(*item); });
    }
    errorsItem_ = toolbarItem(TMJJobWinController::errorsTab);
    // Covers tab changes made on the tab bar or by shortcut. It is connected after errorsItem_ is
    // set, because refreshToolbar uses that pointer unchecked.
    connect(tabs_, &QTabWidget::currentChanged, this, &TMJJobWindow::refreshToolbar);
}

QAction* TMJJobWindow::toolbarItem(const QString& identifier) const {
    for (QAction* item : toolbar_->actions())
        if (TMJJobWinController::tabIdentifierForTag(item->data().toInt()) == identifier) return item;
    return nullptr;
}

// A refused tab leaves the shown tab's item checked.
void TMJJobWindow::toolbarSelect(const QAction& item) {
    showTab(TMJJobWinController::tabIdentifierForTag(item.data().toInt()));
    // The click has already checked the item. When showTab refuses, no currentChanged follows, so
    // the check mark is put back here.
    refreshToolbar();
}

void TMJJobWindow::refreshToolbar() {
    // The current tab's text is the identifier to look up; with no match the check marks stay as
    // they are.
    if (QAction* shown = toolbarItem(tabs_->tabText(tabs_->currentIndex()))) shown->setChecked(true);
    const QStyle::StandardPixmap icon = controller_.hasReportableErrors() ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
    errorsItem_->setIcon(style()->standardIcon(icon));
    errorsItem_->setEnabled(controller_.hasReportableProblems());
}

void TMJJobWindow::takeModels() {
    // These pointers are null when the controller has no model, which detaches the views.
    fileList_->setModel(controller_.fileListModel());
    sourceList_->setModel(controller_.sourceListModel());
    errorList_->setModel(controller_.errorListModel());
    // Column 0 exists only once a model supplies columns, hence the test before it is narrowed.
    if (fileList_->header()->count() > 0) fileList_->header()->resizeSection(0, 28);
    refresh();
}

bool TMJJobWindow::showTab(const QString& identifier) {
    // Checked here as well as by disabling the controls, so every caller gets the same refusal,
    // reported as false.
    if (identifier == TMJJobWinController::errorsTab && !controller_.hasReportableProblems()) return false;
    for (int at = 0; at < tabs_->count(); ++at) {
        if (tabs_->tabText(at) != identifier) continue;
        tabs_->setCurrentIndex(at);
        // The window may be behind others when a tab is asked for, so it is brought forward as
        // well.
        raise();
        activateWindow();
        return true;
    }
    return false;
}

void TMJJobWindow::refresh() {
    // Changing widgets can send signals that lead back here; the flag makes such a nested call
    // return at once. Without a model there is nothing to show and the last values stay.
    if (isRefreshing_ || !controller_.model()) return;
    isRefreshing_ = true;
    // Qt replaces "[*]" with its modified mark when setWindowModified is given true, and with
    // nothing otherwise.
    setWindowTitle(document().displayName() + "[*]");
    setWindowModified(document().isEdited());
    refreshFields();
    refreshMenus();
    refreshToolbar();
    // A return added between setting and clearing the flag would block all later refreshes.
    isRefreshing_ = false;
}

void TMJJobWindow::refreshFields() {
    const bool available = controller_.isOutputAvailable();
    // The size box and the lock box are left out, because each has a narrower condition of its own
    // below.
    for (QWidget* field : std::initializer_list<QWidget*>{volumeIdentifier_, isan_, author_, studio_, managedCopyURI_, media_, layers_, outputFormat_,
                                                          regions_, bdcmfVersion_})
        field->setEnabled(available);
    setText(volumeIdentifier_, controller_.volumeIdentifier());
    setText(isan_, controller_.volumeISAN());
    setText(author_, controller_.author());
    setText(studio_, controller_.authoringStudio());
    setText(managedCopyURI_, controller_.managedCopyURI());
    setIndex(media_, controller_.isBDMedia() ? 1 : 0);
    mediaSize_->setEnabled(controller_.isMediaSizeSelectable());
    setIndex(mediaSize_, static_cast<int>(controller_.mediaSize()));
    setIndex(layers_, controller_.hasMultipleLayers() ? 1 : 0);
    setIndex(outputFormat_, controller_.outputFormat());
    outputExplanation_->setText(controller_.outputFormatExplanation());
    // From code, setValue sends valueChanged but not editingFinished, so the setter is not called.
    regions_->setValue(static_cast<int>(controller_.regionAvailability()));
    bdcmfVersion_->setValue(static_cast<int>(controller_.bdcmfVersion()));
    lockOffsets_->setEnabled(controller_.hasLockableSectorOffsets());
    lockOffsets_->setChecked(controller_.areSectorOffsetsLocked());
    // Sectors of 3000 and 2000 read "Layer 0: 3000   Layer 1: 2000", followed by the limit, which
    // is empty when unknown.
    layerSizes_->setText(QString("Layer 0: %1   Layer 1: %2   %3")
                             .arg(controller_.layer0Sectors())
                             .arg(controller_.layer1Sectors())
                             .arg(controller_.maximumLayer0SectorsExplanation()));
    sourceLabel_->setText(controller_.sourceDiscPathLabel() + " " + controller_.sourceDiscPath() + "   Volume identifier: " +
                          controller_.sourceVolumeIdentifier());
    const QStyle::StandardPixmap icon = controller_.hasReportableErrors() ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
    tabs_->setTabIcon(2, controller_.hasReportableProblems() ? style()->standardIcon(icon) : QIcon());
    // If the last problem disappears while Errors is shown, Qt moves to another enabled tab, and
    // currentChanged then updates the toolbar.
    tabs_->setTabEnabled(2, controller_.hasReportableProblems());
}

void TMJJobWindow::refreshMenus() {
    TMBUndoManager& undoManager = document().undoManager();
    const QString undoName = QString::fromStdString(undoManager.undoActionName());
    const QString redoName = QString::fromStdString(undoManager.redoActionName());
    // An empty name leaves the bare word; otherwise the name given to the transaction follows it.
    undo_->setText(undoName.isEmpty() ? "Undo" : "Undo " + undoName);
    redo_->setText(redoName.isEmpty() ? "Redo" : "Redo " + redoName);
    undo_->setEnabled(undoManager.canUndo());
    redo_->setEnabled(undoManager.canRedo());
    save_->setEnabled(document().canSave());
    revert_->setEnabled(document().canRevert());
    // Copy and Paste act on the file list alone, so they are off while another tab is in front.
    const bool inFiles = tabs_->currentIndex() == 0;
    copy_->setEnabled(inFiles && fileList_->canCopyFileList());
    paste_->setEnabled(inFiles && fileList_->canPasteFileList());
    errorsTab_->setEnabled(controller_.hasReportableProblems());
}

void TMJJobWindow::closeEvent(QCloseEvent* event) {
    // An ignored close event keeps the window open; whether the document closes is left to the
    // document controller.
    event->ignore();
    delegate_.documentController().closeDocument(document());
}

void TMJJobWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Without acceptance here Qt would not deliver the drop. Web links pass this test too and are
    // sorted out in openDroppedFiles.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMJJobWindow::dropEvent(QDropEvent* event) {
    openDroppedFiles(*event->mimeData());
    event->acceptProposedAction();
}

void TMJJobWindow::openDroppedFiles(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    // Only local files are handed on: a drop of one file and one web link opens the file. If none
    // are local, the list is empty.
    delegate_.documentController().openFiles(paths);
}
