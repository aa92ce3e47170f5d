/*
 * Keeps the list of open documents and runs each user command on them, from import and open to
 * save, revert and close. A document enters through addDocument, after an import ends or a saved
 * file is read, and leaves through closeDocument, which takes it out of the list before announcing
 * it. Questions and error texts go through prompts_, which is held by reference and must outlive
 * the controller. Each import, open or save that succeeds also moves its path to the front of the
 * recent documents in the settings.
 */
#include "TMJDocumentController.h"

#include <QFileInfo>
#include <QSettings>

#include "TMBProgressResult.h"
#include "TMJJobImport.h"
#include "TMJStrings.h"

TMJDocumentController::TMJDocumentController(TMJUserPrompts& prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

TMJDocumentController::~TMJDocumentController() {
    // Models are dropped while every document still exists, before the list is destroyed. This
    // path asks no questions and emits no documentClosed.
    for (const std::unique_ptr<TMJDocument>& document : documents_) document->willClose();
}

TMJDocument* TMJDocumentController::documentForFile(const QString& path) const {
    // Both sides are made absolute, so a relative path matches the same file opened by its full
    // path. Links are not resolved: two names for one file count as two files.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const std::unique_ptr<TMJDocument>& document : documents_)
        if (!document->isUntitled() && QFileInfo(document->filePath()).absoluteFilePath() == wanted) return document.get();
    return nullptr;
}

TMJDocument* TMJDocumentController::addDocument(std::unique_ptr<TMJDocument> document) {
    documents_.push_back(std::move(document));
    // The raw pointer stays valid when the vector grows, because the vector moves the owners and
    // not the documents.
    TMJDocument* added = documents_.back().get();
    emit documentAdded(added);
    return added;
}

TMJJobDocument::SourceLocator TMJDocumentController::sourceLocator() {
    return [this](const std::string& recordedPath) { return prompts_.locateSource(recordedPath); };
}

// A failure without a description gets the plain text, one with it the text with the description.
void TMJDocumentController::presentFailure(const TMBErrorRef& error, TMJMessage::Key plain, TMJMessage::Key withReason) {
    // A cancel is the user's own choice, so it ends silently. A null error still gets the plain
    // text.
    if (error && error->isCancel()) return;
    const std::string reason = error ? error->localizedDescription() : std::string();
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    prompts_.presentError(QString::fromStdString(reason.empty() ? strings.text(plain) : strings.format(withReason, reason)));
}

bool TMJDocumentController::importSource(const QString& sourcePath) {
    TMBErrorRef error;
    const std::string path = sourcePath.toStdString();
    TMBRef<TMBProgressController> group = TMJJobImport::startImport(
        path,
        [this, sourcePath](TMBRef<TMJModel> model, TMBErrorRef failure) {
            // This runs when the import ends, so importSource returning true means only that the
            // work started. The failure parameter is reused for the commit's error, so a failed
            // import and a failed commit are presented alike.
            std::unique_ptr<TMJDocument> document = model ? TMJDocument::documentWithImportedModel(model, &failure) : nullptr;
            if (!document) return presentFailure(failure, TMJMessage::jobNotOpened, TMJMessage::jobNotOpenedWithReason);
            noteRecentDocument(sourcePath);
            addDocument(std::move(document));
        },
        &error);
    if (group) return true;
    presentFailure(error, TMJMessage::jobNotOpened, TMJMessage::jobNotOpenedWithReason);
    return false;
}

TMJDocument* TMJDocumentController::openDocument(const QString& path) {
    if (TMJDocument* open = documentForFile(path)) return open;
    TMBErrorRef error;
    std::unique_ptr<TMJDocument> document = TMJDocument::documentWithFile(path, sourceLocator(), &error);
    if (!document) {
        presentFailure(error, TMJMessage::jobNotOpened, TMJMessage::jobNotOpenedWithReason);
        return nullptr;
    }
    noteRecentDocument(path);
    return addDocument(std::move(document));
}

void TMJDocumentController::openFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        if (TMJJobDocument::isJobFilePath(path.toStdString())) openDocument(path);
        else importSource(path);
    }
}

bool TMJDocumentController::saveDocument(TMJDocument& document) {
    // A document with a file is saved over that file without asking for a place. An empty choice
    // counts as a cancel and returns false with nothing presented.
    if (!document.isUntitled()) return saveDocumentAs(document, document.filePath());
    const QString path = prompts_.chooseSaveLocation(document.displayName() + "." + TMJJobDocument::fileExtension);
    return !path.isEmpty() && saveDocumentAs(document, path);
}

bool TMJDocumentController::saveDocumentAs(TMJDocument& document, const QString& path) {
    TMBErrorRef error;
    if (!document.saveToFile(path, &error)) {
        prompts_.presentError(QString::fromStdString(error ? error->localizedDescription() : TMJStrings::table().text(TMJMessage::jobNotArchived)));
        return false;
    }
    noteRecentDocument(path);
    return true;
}

bool TMJDocumentController::revertDocument(TMJDocument& document) {
    TMBErrorRef error;
    if (document.revert(sourceLocator(), &error)) return true;
    presentFailure(error, TMJMessage::jobNotReverted, TMJMessage::jobNotRevertedWithReason);
    return false;
}

bool TMJDocumentController::closeDocument(TMJDocument& document) {
    if (!document.documentShouldClose()) {
        // The close is refused even when the user agrees to stop the work, so it has to be asked
        // for again afterwards.
        if (prompts_.askToStopOperations(document.displayName())) document.stopOperations();
        return false;
    }
    if (document.isEdited()) {
        switch (prompts_.askToSaveChanges(document.displayName())) {
        case TMJUserPrompts::SaveChoice::cancel: return false;
        case TMJUserPrompts::SaveChoice::save:
            // A failed or cancelled save keeps the document open, so its changes are not lost.
            if (!saveDocument(document)) return false;
            break;
        case TMJUserPrompts::SaveChoice::discard: break;
        }
    }
    document.willClose();
    // The document must be one held in documents_. Ownership moves to a local first, so listeners
    // of documentClosed see a list without it but can still use the pointer until this method
    // returns.
    auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& held) { return held.get() == &document; });
    std::unique_ptr<TMJDocument> closing = std::move(*found);
    documents_.erase(found);
    emit documentClosed(closing.get());
    return true;
}

bool TMJDocumentController::closeAllDocuments() {
    // Closing starts with the newest document and stops at the first refusal; those already closed
    // stay closed.
    while (!documents_.empty())
        if (!closeDocument(*documents_.back())) return false;
    return true;
}

QStringList TMJDocumentController::recentDocuments() const { return QSettings().value(recentDocumentsKey).toStringList(); }

void TMJDocumentController::noteRecentDocument(const QString& path) {
    QStringList recent = recentDocuments();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing the path first keeps it from appearing twice: a known path moves to the front and
    // the length stays the same, while an eleventh path pushes out the oldest.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > maximumRecentDocuments) recent.removeLast();
    QSettings().setValue(recentDocumentsKey, recent);
    emit recentDocumentsChanged();
}
