#pragma once
// A job document of the desktop program: the windowless job document (model, undo manager, file)
// with what its windows need: a display name, the modified state, save, save as, revert, undo and
// redo, the outputs it owns (export, summary, burn), and closing, which drops the immutable model
// first so that views stop observing before the windows go.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TMBTransactionDocument.h"
#include "TMJDiscImageExport.h"
#include "TMJJobDocument.h"
#include "TMJMessage.h"

class TMJDocument : public TMBTransactionDocument {
    Q_OBJECT
public:
    // A new untitled document for a model fresh from the import (committed here).
    static std::unique_ptr<TMJDocument> documentWithImportedModel(TMBRef<TMJModel> model, TMBErrorRef* error);
    // A saved job, reopened against its source (found again through the locator when it moved) and verified.
    static std::unique_ptr<TMJDocument> documentWithFile(const QString& path, const TMJJobDocument::SourceLocator& locate,
                                                         TMBErrorRef* error);
    ~TMJDocument() override;

    // The committed model the windows show; none once the document closes.
    TMBRef<TMJModel> immutableModel() const { return immutableModel_; }
    TMJModel& mutableModel() const { return job_->mutableModel(); }
    TMBUndoManager& undoManager() { return job_->undoManager(); }
    QString filePath() const { return QString::fromStdString(job_->filePath()); }
    bool isUntitled() const { return job_->filePath().empty(); }
    bool isEdited() const { return job_->isEdited(); }
    // The volume identifier for a never-saved job, else the file's name.
    QString displayName() const;
    bool canSave() const { return isEdited() || isUntitled(); }
    bool canRevert() const { return isEdited() && !isUntitled(); }

    // Saving writes a new file beside the target that replaces it once complete.
    bool saveToFile(const QString& path, TMBErrorRef* error);
    // Reads the saved file again (only while edited); the undo steps go.
    bool revert(const TMJJobDocument::SourceLocator& locate, TMBErrorRef* error);
    void undo();
    void redo();

    // Asked before an export whose job has warnings or errors: true to go on.
    using ExportConsent = std::function<bool(TMJDiscImageExport::Verdict verdict)>;
    // Starts the export of the job's image as an operation of this document (held until it ends). False
    // with an error when the path or the job refuses it, the user declines (the cancel error) or the
    // work cannot start.
    bool startExport(const QString& imagePath, const ExportConsent& consent, TMBProgress::Completion completion, TMBErrorRef* error);
    // The output copy of the job's volume once the job's problems allow it: null with an error when
    // disasters refuse it (the `refusal` text), it cannot be made, or the user declines (the cancel error).
    TMBRef<TMBVirtualUDFVolume> outputVolume(const ExportConsent& consent, TMJMessage::Key refusal, TMBErrorRef* error);
    // Starts writing the job's summary image as an operation of this document (held until it ends).
    // False with an error when the path is refused or the work cannot start.
    bool startSummary(const QString& imagePath, TMBProgress::Completion completion, TMBErrorRef* error);
    // The files the job reads: its source and its saved file; no output may replace one of them.
    std::vector<std::string> readPaths() const;

    // willClose: the immutable model goes (modelChanged) before the windows close.
    void willClose();

signals:
    // The model the windows show was replaced (commit, revert) or dropped (close).
    void modelChanged();
    // Edited state, name or undo steps may have changed.
    void documentStateChanged();

private:
    explicit TMJDocument(std::unique_ptr<TMJJobDocument> job);
    void showModel();
    void observeModel();
    void stopObservingModel();

    std::unique_ptr<TMJJobDocument> job_;
    TMBRef<TMJModel> immutableModel_;
    QString untitledDocumentTitle_;
    uint64_t endObserver_ = 0;
    uint64_t undoObserver_ = 0;
};
