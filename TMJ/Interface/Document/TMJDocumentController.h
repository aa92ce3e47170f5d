#pragma once
// The desktop program's document controller: the open job documents, new ones by import, opening saved
// jobs (asking for a source that moved), saving, reverting and closing them with the questions the
// user must answer, files given on the command line or dropped on a window, and the recent documents
// kept in the user's settings. No widgets: the questions go through TMJUserPrompts.
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

#include "TMJDocument.h"
#include "TMJMessage.h"
#include "TMJUserPrompts.h"

class TMJDocumentController : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumRecentDocuments = 10;
    static constexpr const char* recentDocumentsKey = "TMJRecentDocuments";

    explicit TMJDocumentController(TMJUserPrompts& prompts, QObject* parent = nullptr);
    ~TMJDocumentController() override;

    const std::vector<std::unique_ptr<TMJDocument>>& documents() const { return documents_; }
    TMJDocument* documentForFile(const QString& path) const;

    // newDocumentImport: starts importing a source; the new document arrives through documentAdded.
    // False (presented) when the source is refused or the work cannot start.
    bool importSource(const QString& sourcePath);
    // Opens a saved job (the open document when it is open already); null once a failure was presented
    // (a cancel is not presented).
    TMJDocument* openDocument(const QString& path);
    // Files from the command line or a drop: job files open, other sources are imported.
    void openFiles(const QStringList& paths);

    // Save (Save As for a never-saved job), Save As, Revert: false once a failure was presented.
    bool saveDocument(TMJDocument& document);
    bool saveDocumentAs(TMJDocument& document, const QString& path);
    bool revertDocument(TMJDocument& document);
    // Closes the document: refused while its work runs (the user may stop the work), asks about unsaved
    // changes. True when the document closed.
    bool closeDocument(TMJDocument& document);
    // Closes every document for quitting; false when one stays open.
    bool closeAllDocuments();

    QStringList recentDocuments() const;

signals:
    void documentAdded(TMJDocument* document);
    void documentClosed(TMJDocument* document);
    void recentDocumentsChanged();

private:
    TMJDocument* addDocument(std::unique_ptr<TMJDocument> document);
    void noteRecentDocument(const QString& path);
    void presentFailure(const TMBErrorRef& error, TMJMessage::Key plain, TMJMessage::Key withReason);
    TMJJobDocument::SourceLocator sourceLocator();

    TMJUserPrompts& prompts_;
    std::vector<std::unique_ptr<TMJDocument>> documents_;
};
