/*
 * Ties a TMJJobDocument to the interface: it wraps a loaded or imported job, relays changes of its
 * model as Qt signals and starts exports and summaries. The observers hang on the immutable model,
 * so showModel has to move them whenever that model is fetched again. An export checks the path,
 * makes and judges the volume, asks for consent if needed, and then starts background work under
 * the document's progress owner.
 */
#include "TMJDocument.h"

#include <QFileInfo>

#include "TMBNotificationCenter.h"
#include "TMBShared.h"
#include "TMJDiscImageWriter.h"
#include "TMJOutputGuard.h"
#include "TMJStrings.h"
#include "TMJSummaryImageExtraction.h"

// The signals showModel emits here reach nobody, as nothing can be connected yet; a window has to
// read the state itself.
TMJDocument::TMJDocument(std::unique_ptr<TMJJobDocument> job) : job_(std::move(job)) { showModel(); }

// The observers capture this, so they must not outlive the document.
TMJDocument::~TMJDocument() { stopObservingModel(); }

std::unique_ptr<TMJDocument> TMJDocument::documentWithImportedModel(TMBRef<TMJModel> model, TMBErrorRef* error) {
    std::unique_ptr<TMJJobDocument> job = TMJJobDocument::documentWithModel(std::move(model), error);
    if (!job) return nullptr;
    std::unique_ptr<TMJDocument> document(new TMJDocument(std::move(job)));
    TMBRef<TMJAuthoringInfo> info = document->immutableModel_->authoringInfo();
    // Without authoring info the model's default identifier serves as the title.
    document->untitledDocumentTitle_ = QString::fromStdString(info ? info->volumeIdentifier() : document->immutableModel_->defaultVolumeIdentifier());
    return document;
}

std::unique_ptr<TMJDocument> TMJDocument::documentWithFile(const QString& path, const TMJJobDocument::SourceLocator& locate,
                                                           TMBErrorRef* error) {
    std::unique_ptr<TMJJobDocument> job = TMJJobDocument::documentWithFile(path.toStdString(), error, locate);
    if (!job) return nullptr;
    return std::unique_ptr<TMJDocument>(new TMJDocument(std::move(job)));
}

QString TMJDocument::displayName() const {
    // A title wins over the file name until saveToFile clears it. completeBaseName then cuts only
    // the last suffix: a.b.tamber shows as a.b.
    if (!untitledDocumentTitle_.isEmpty()) return untitledDocumentTitle_;
    return QFileInfo(filePath()).completeBaseName();
}

void TMJDocument::showModel() {
    // observeModel overwrites both observer ids, so the old observers have to go first or they
    // could no longer be removed.
    stopObservingModel();
    immutableModel_ = job_->immutableModel();
    observeModel();
    emit modelChanged();
    emit documentStateChanged();
}

// Every commit, undo and redo of the model may change the edited state and the undo names.
void TMJDocument::observeModel() {
    TMBNotificationCenter& center = TMBNotificationCenter::defaultCenter();
    auto changed = [this](const TMBNotification&) { emit documentStateChanged(); };
    // The model is passed as the sender, so transactions of other documents' models do not reach
    // this handler.
    endObserver_ = center.addObserver(TMBTransactionRootObject::EndTransactionNotification, immutableModel_.get(), changed);
    undoObserver_ = center.addObserver(TMBTransactionRootObject::UndoTransactionNotification, immutableModel_.get(), changed);
}

void TMJDocument::stopObservingModel() {
    TMBNotificationCenter& center = TMBNotificationCenter::defaultCenter();
    if (endObserver_) center.removeObserver(endObserver_);
    if (undoObserver_) center.removeObserver(undoObserver_);
    // 0 stands for no observer, so a repeated call does nothing; the destructor after willClose
    // relies on this.
    endObserver_ = undoObserver_ = 0;
}

bool TMJDocument::saveToFile(const QString& path, TMBErrorRef* error) {
    if (!job_->writeToFile(path.toStdString(), error)) return false;
    // Cleared only once the write has succeeded, so a failed save keeps the title.
    untitledDocumentTitle_.clear();
    emit documentStateChanged();
    return true;
}

bool TMJDocument::revert(const TMJJobDocument::SourceLocator& locate, TMBErrorRef* error) {
    // Having nothing to revert to is answered as a cancellation, not as a failure with a text.
    if (!canRevert()) return TMBShared::returnCancel(error);
    if (!job_->revert(error, locate)) return false;
    showModel();
    return true;
}

void TMJDocument::undo() {
    if (job_->undoManager().canUndo()) job_->undoManager().undo();
}

void TMJDocument::redo() {
    if (job_->undoManager().canRedo()) job_->undoManager().redo();
}

std::vector<std::string> TMJDocument::readPaths() const {
    std::vector<std::string> paths{job_->mutableModel().volumePath()};
    // An untitled document has no file of its own to keep output away from.
    if (!isUntitled()) paths.push_back(job_->filePath());
    return paths;
}

TMBRef<TMBVirtualUDFVolume> TMJDocument::outputVolume(const ExportConsent& consent, TMJMessage::Key refusal, TMBErrorRef* error) {
    TMJModel& model = job_->mutableModel();
    // The output copy first: making it may add problems of the job that the verdict weighs.
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExport::exportVolumeWithModel(model, error);
    // Judged before volume is tested, so a refused job takes the refusal path even when no copy
    // could be made.
    const TMJDiscImageExport::Verdict verdict = TMJDiscImageExport::verifyExport(model);
    if (verdict == TMJDiscImageExport::Verdict::refuse) {
        TMBShared::returnError(error, TMJStrings::table().text(refusal));
        return nullptr;
    }
    if (!volume) {
        // An error set by the export is kept; the general text only fills the gap.
        if (error && !*error) TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
        return nullptr;
    }
    // Asked last, so the user is not questioned about a job that is refused or has no volume.
    if (verdict != TMJDiscImageExport::Verdict::proceed && !consent(verdict)) {
        TMBShared::returnCancel(error);
        return nullptr;
    }
    return volume;
}

bool TMJDocument::startExport(const QString& imagePath, const ExportConsent& consent, TMBProgress::Completion completion,
                              TMBErrorRef* error) {
    const std::string path = imagePath.toStdString();
    // Both path checks precede outputVolume, so no copy is made and no consent asked for a path
    // that is refused.
    if (!TMJDiscImageWriter::verifyImageFilePath(path, error) || !TMJOutputGuard::verifyOutputApart(path, readPaths(), error)) return false;
    TMBRef<TMBVirtualUDFVolume> volume = outputVolume(consent, TMJMessage::exportRefusedDisasters, error);
    if (!volume) return false;
    return TMJDiscImageExport::startExport(TMBRef<TMJModel>(&job_->mutableModel()), volume, path, progressOwner(), std::move(completion), error) !=
           nullptr;
}

bool TMJDocument::startSummary(const QString& imagePath, TMBProgress::Completion completion, TMBErrorRef* error) {
    const std::string path = imagePath.toStdString();
    if (!TMJDiscImageWriter::verifyImageFilePath(path, error) || !TMJOutputGuard::verifyOutputApart(path, readPaths(), error)) return false;
    // A summary works from the model directly, with no output volume, verdict or consent.
    return TMJSummaryImageExtraction::startExtraction(TMBRef<TMJModel>(&job_->mutableModel()), path, progressOwner(), std::move(completion),
                                                      error) != nullptr;
}

void TMJDocument::willClose() {
    stopObservingModel();
    immutableModel_.reset();
    // immutableModel_ is already null here, so receivers of this signal must cope with having no
    // model.
    emit modelChanged();
}
