/*
 * Connects the desktop program's menus to its documents, windows and outputs. Menu actions ask for
 * a path where one is needed and hand it to the document controller or start an output. The
 * controller's signals open and close job windows, so the window map follows the set of documents.
 * An output that has started reports through finishOutput, which keeps its error and emits a
 * signal, while a failed start of an export, summary or extraction is presented at once.
 */
#include "TMJAppDelegate.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>

#include "TMBProgressResult.h"
#include "TMJAppPreferences.h"
#include "TMJDiscImageExtraction.h"
#include "TMJJobWindow.h"
#include "TMJNotesWindow.h"
#include "TMJOutputGuard.h"
#include "TMJPreferencesWindow.h"
#include "TMJProgressWindow.h"
#include "TMJStrings.h"

namespace {
QString text(TMJMessage::Key key) { return QString::fromStdString(TMJStrings::table().text(key)); }
}  // namespace

TMJAppDelegate::TMJAppDelegate(TMJUserPrompts& prompts, QObject* parent)
    : TMBAppDelegate(parent), prompts_(prompts), burnController_(prompts), documents_(std::make_unique<TMJDocumentController>(prompts)),
      progressWindow_(std::make_unique<TMJProgressWindow>()) {
    TMJAppPreferences::apply();
    // Installed during construction, so progress has a window before a caller can start any work
    // through this object.
    progressWindow_->installAsDisplay();
    // Connected before callers can reach the controller, so a document they add gets its window.
    connect(documents_.get(), &TMJDocumentController::documentAdded, this, &TMJAppDelegate::openWindow);
    connect(documents_.get(), &TMJDocumentController::documentClosed, this, &TMJAppDelegate::closeWindow);
}

TMJAppDelegate::~TMJAppDelegate() {
    // Each window was built on a reference to its document, so the windows go before the
    // controller. Should a document report its closing during the reset, closeWindow finds an
    // empty map and returns.
    windows_.clear();
    documents_.reset();
}

TMJJobWindow* TMJAppDelegate::windowForDocument(const TMJDocument& document) const {
    auto found = windows_.find(&document);
    // Null when the document has no window; a file dialog given this as its parent then simply has
    // none.
    return found == windows_.end() ? nullptr : found->second.get();
}

void TMJAppDelegate::openWindow(TMJDocument* document) {
    auto window = std::make_unique<TMJJobWindow>(*document, *this);
    window->show();
    // The map owns the window, keyed by the document's address.
    windows_[document] = std::move(window);
}

// The window goes after the close event that asked for it has been handled.
void TMJAppDelegate::closeWindow(TMJDocument* document) {
    auto found = windows_.find(document);
    if (found == windows_.end()) return;
    // Ownership is taken out of the map so that erasing the entry does not destroy the window
    // while its own event handler may still be running. From here on windowForDocument answers
    // null for this document.
    TMJJobWindow* window = found->second.release();
    windows_.erase(found);
    window->hide();
    // Deletion waits for the event loop; hiding has already taken the window off the screen.
    window->deleteLater();
}

void TMJAppDelegate::addApplicationFileActions(QMenu& menu) {
    menu.addAction("&New Job by Import…", QKeySequence::New, this, &TMJAppDelegate::chooseSourceToImport);
    menu.addAction("&Open…", QKeySequence::Open, this, &TMJAppDelegate::chooseJobToOpen);
    QMenu* recent = menu.addMenu("Open &Recent");
    // Filled each time the submenu opens, so it shows the recent jobs of that moment.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(*recent); });
}

void TMJAppDelegate::fillRecentMenu(QMenu& menu) {
    // Without this, each opening would add the whole list again.
    menu.clear();
    for (const QString& path : documents_->recentDocuments())
        menu.addAction(path, this, [this, path] { documents_->openFiles({path}); });
}

void TMJAppDelegate::addOutputActions(QMenu& menu, TMJDocument& document) {
    menu.addAction("E&xtract Disc Image…", this, &TMJAppDelegate::chooseSourceToExtract);
    // The action keeps a reference to the document, so the menu must not outlive it. The same
    // holds for the summary action below.
    menu.addAction("&Burn…", this, [this, &document] { burnDiscImage(document); });
    menu.addAction("Erase Rewritable Disc…", this, &TMJAppDelegate::eraseRewritableDisc);
    menu.addAction("Write &Summary…", this, [this, &document] { writeSummaryImage(document); });
}

void TMJAppDelegate::addQuitAction(QMenu& menu) { menu.addAction("&Quit", QKeySequence::Quit, this, &TMJAppDelegate::quit); }

void TMJAppDelegate::addPreferencesAction(QMenu& menu) {
    menu.addAction("Pr&eferences…", QKeySequence::Preferences, this, [this] {
        preferencesWindow().show();
        // Showing does nothing for a window that is already visible, so raising brings it to the
        // front.
        preferencesWindow().raise();
    });
}

void TMJAppDelegate::addWindowActions(QMenu& menu) {
    menu.addAction("&Progress", this, [this] {
        progressWindow_->show();
        progressWindow_->raise();
    });
}

void TMJAppDelegate::addHelpActions(QMenu& menu) {
    menu.addAction(text(TMJMessage::documentationTitle), this, &TMJAppDelegate::showDocumentation);
    menu.addAction(text(TMJMessage::releaseNotesTitle), this, &TMJAppDelegate::showReleaseNotes);
}

TMJPreferencesWindow& TMJAppDelegate::preferencesWindow() {
    // Created on first use and then kept, so later calls return the same window.
    if (!preferencesWindow_) preferencesWindow_ = std::make_unique<TMJPreferencesWindow>();
    return *preferencesWindow_;
}

// One notes window at a time: it shows the last resource asked for.
void TMJAppDelegate::showNotes(const QString& resource, const QString& title) {
    // The window deletes itself when the user closes it, and the QPointer then becomes null.
    // Deleting here therefore either removes a window that is still open or does nothing.
    delete notesWindow_;
    notesWindow_ = new TMJNotesWindow(resource, title);
    notesWindow_->setAttribute(Qt::WA_DeleteOnClose);
    notesWindow_->show();
}

void TMJAppDelegate::showReleaseNotes() { showNotes(TMJNotesWindow::releaseNotesResource, text(TMJMessage::releaseNotesTitle)); }

void TMJAppDelegate::showDocumentation() { showNotes(TMJNotesWindow::documentationResource, text(TMJMessage::documentationTitle)); }

void TMJAppDelegate::chooseSourceToImport() {
    const QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), "New Job by Import");
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) documents_->importSource(path);
}

void TMJAppDelegate::chooseJobToOpen() {
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), "Open Job", QString(), "tamber jobs (*.tamber)");
    if (!path.isEmpty()) documents_->openDocument(path);
}

void TMJAppDelegate::chooseSourceToExtract() {
    const QString source = QFileDialog::getExistingDirectory(QApplication::activeWindow(), "Extract Disc Image");
    if (source.isEmpty()) return;
    const QString image = QFileDialog::getSaveFileName(QApplication::activeWindow(), "Save Disc Image", QString(), "Disc images (*.iso)");
    if (image.isEmpty()) return;
    TMBErrorRef error;
    // The order matters: the image path is checked against the paths read from the source before
    // the extraction may write to it. If the check fails, extraction is not started. Either call
    // must fill in the error when it fails, because it is read below.
    if (!TMJOutputGuard::verifyOutputApart(image.toStdString(), TMJOutputGuard::readPathsOfDiscSource(source.toStdString()), &error) ||
        !TMJDiscImageExtraction::startExtraction(
            source.toStdString(), image.toStdString(), [this](const TMBProgressResult& result) { finishOutput(result.lastError()); }, &error))
        prompts_.presentError(QString::fromStdString(error->localizedDescription()));
}

void TMJAppDelegate::exportDiscImage(TMJDocument& document) {
    // The suggested name comes from the document: "Film" gives "Film.iso".
    const QString image = QFileDialog::getSaveFileName(windowForDocument(document), "Export Disc Image", document.displayName() + ".iso",
                                                       "Disc images (*.iso)");
    if (!image.isEmpty()) exportDiscImage(document, image);
}

bool TMJAppDelegate::exportDiscImage(TMJDocument& document, const QString& imagePath) {
    TMBErrorRef error;
    // True means that the export has begun, not that it succeeded; the outcome arrives later
    // through finishOutput.
    const bool started = document.startExport(
        imagePath, [this](TMJDiscImageExport::Verdict verdict) { return prompts_.confirmExport(verdict); },
        [this](const TMBProgressResult& result) { finishOutput(result.lastError()); }, &error);
    // A start that was cancelled, or that answers false without an error, stays silent.
    if (!started && error && !error->isCancel()) prompts_.presentError(QString::fromStdString(error->localizedDescription()));
    return started;
}

void TMJAppDelegate::writeSummaryImage(TMJDocument& document) {
    // Asked through the prompts rather than a file dialog, so scripted answers can supply the
    // path.
    const QString image = prompts_.chooseImageLocation("Write Summary", document.displayName() + " Summary.iso");
    if (!image.isEmpty()) writeSummaryImage(document, image);
}

bool TMJAppDelegate::writeSummaryImage(TMJDocument& document, const QString& imagePath) {
    TMBErrorRef error;
    // Unlike an export, a summary asks for no confirmation. Its start errors are handled the same
    // way.
    const bool started =
        document.startSummary(imagePath, [this](const TMBProgressResult& result) { finishOutput(result.lastError()); }, &error);
    if (!started && error && !error->isCancel()) prompts_.presentError(QString::fromStdString(error->localizedDescription()));
    return started;
}

bool TMJAppDelegate::burnDiscImage(TMJDocument& document) {
    // The burn controller hands over an error directly, where the other outputs pass a progress
    // result, so both end in finishOutput.
    return burnController_.burnDocument(document, [this](const TMBErrorRef& error) { finishOutput(error); });
}

bool TMJAppDelegate::eraseRewritableDisc() {
    return burnController_.eraseDisc([this](const TMBErrorRef& error) { finishOutput(error); });
}

// The progress window shows a failure until the user dismisses it.
void TMJAppDelegate::finishOutput(const TMBErrorRef& error) {
    // Stored before the signal, so a directly connected slot reads the new result. A null error
    // from a success replaces an earlier failure.
    lastOutputError_ = error;
    emit outputFinished();
}

bool TMJAppDelegate::quit() {
    // Termination is checked first, so no document is closed when it is refused. A document that
    // stays open also stops the quit.
    if (!shouldTerminate() || !documents_->closeAllDocuments()) return false;
    QApplication::quit();
    return true;
}
