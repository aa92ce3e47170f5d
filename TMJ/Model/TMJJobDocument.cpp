/*
 * Reads and writes job files and keeps the model of an open job together with its undo state.
 * Opening goes from file bytes to an unarchived model, whose source is reopened and whose digest
 * is verified, all inside the model's open transaction; commitMutableModel then ends it and
 * attaches the document's undo manager. Saving archives the model into a temporary file that
 * replaces the target. Saving and reverting also reset the values from which isEdited tells
 * whether the job has changed.
 */
#include "TMJJobDocument.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>

#include "TMBShared.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionUnarchiver.h"
#include "TMJStrings.h"
#include "TMJOutputGuard.h"
#include "TMJTemporaryFile.h"

namespace {
// The whole file, or none with the reason.
std::optional<TMBValue::Bytes> fileData(const std::string& path, std::string* reason) {
    // Opened at the end of the file, so that tellg gives its length; the reading goes back to the
    // start afterwards.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        *reason = std::strerror(errno ? errno : ENOENT);
        return std::nullopt;
    }
    const std::streamoff length = file.tellg();
    // The limit is tested before the buffer is allocated, so an oversized file costs no memory. A
    // negative length means that tellg failed.
    if (length < 0 || static_cast<uint64_t>(length) > TMJJobDocument::maximumFileLength) {
        *reason = length < 0 ? std::string(std::strerror(EIO)) : TMBFormat("it is larger than %lu bytes", TMJJobDocument::maximumFileLength);
        return std::nullopt;
    }
    TMBValue::Bytes data(static_cast<std::size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(data.data()), length)) {
        *reason = std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    return data;
}
}  // namespace

bool TMJJobDocument::isJobFilePath(const std::string& path) {
    // Compares without regard to case. The extension from the path includes its dot, so one is put
    // in front of the constant.
    const std::string extension = std::filesystem::path(path).extension().string();
    return strcasecmp(extension.c_str(), (std::string(".") + fileExtension).c_str()) == 0;
}

TMBRef<TMJModel> TMJJobDocument::modelWithData(const TMBValue::Bytes& data, const std::string& name, TMBErrorRef* error) {
    TMBErrorRef problem;
    TMBRef<TMBTransactionRootObject> root = TMBTransactionUnarchiver::unarchivedRootObjectWithData(data, &problem);
    if (!root) {
        TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::jobUnreadable, name, problem ? problem->localizedDescription() : ""));
        return nullptr;
    }
    TMBRef<TMJModel> model = TMBCast<TMJModel>(root);
    // The archive was readable but holds a root object of another class. That object also has an
    // open transaction, which must be cancelled before it is dropped.
    if (!model) {
        root->cancelTransaction();
        TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::jobUnreadable, name, TMJStrings::table().text(TMJMessage::wrongModelClass)));
        return nullptr;
    }
    // The model is returned with its transaction still open; the caller has to end or cancel it.
    model->removeInvalidRegisters();
    return model;
}

TMBRef<TMJModel> TMJJobDocument::modelWithFile(const std::string& path, TMBErrorRef* error) {
    std::string reason;
    std::optional<TMBValue::Bytes> data = fileData(path, &reason);
    if (!data) {
        TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::jobUnreadable, path, reason));
        return nullptr;
    }
    return modelWithData(*data, path, error);
}

// Finds the source the job recorded, without changing which source the model uses. The alias and
// driver are handed out for reopenWithVolume, and `renamed` is set only on success.
bool TMJJobDocument::recordedSource(TMJModel& model, bool* renamed, TMBRef<TMBFileAlias>* alias, TMBRef<UDFDriver>* driver,
                                    TMBErrorRef* error) {
    TMBRef<TMBFileAlias> recorded = model.volumeAlias();
    if (!recorded->resolve(nullptr)) return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::jobSourceGone, recorded->path()));
    if (!TMJModel::volumeAliasForChosenPath(recorded->path(), alias, driver, error)) return false;
    *renamed = recorded->changed();
    return true;
}

bool TMJJobDocument::reopenModelSource(TMJModel& model, bool* sourceMoved, TMBErrorRef* error) {
    return reopenModelSource(model, sourceMoved, nullptr, error);
}

bool TMJJobDocument::reopenModelSource(TMJModel& model, bool* sourceMoved, const SourceLocator& locate, TMBErrorRef* error) {
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    bool moved = false;
    if (!recordedSource(model, &moved, &alias, &driver, error)) {
        // Without a locator the error of the recorded source stands. With one, the user's choice
        // replaces the source, and no choice counts as a cancellation rather than a failure.
        if (!locate) return false;
        const std::optional<std::string> chosen = locate(model.volumeAlias()->path());
        if (!chosen) return TMBShared::returnCancel(error);
        if (!TMJModel::volumeAliasForChosenPath(*chosen, &alias, &driver, error)) return false;
        // A source picked through the locator counts as moved in any case, which makes the opened
        // job edited until it is saved.
        moved = true;
    }
    if (sourceMoved) *sourceMoved = moved;
    return model.reopenWithVolume(alias, driver, error);
}

std::shared_ptr<const TMBValue::Bytes> TMJJobDocument::dataOfModel(const TMJModel& model, TMBErrorRef* error) {
    std::shared_ptr<const TMBValue::Bytes> data = TMBTransactionArchiver::archivedRootObject(model);
    if (!data) TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::jobNotArchived));
    return data;
}

bool TMJJobDocument::writeModelToFile(const TMJModel& model, const std::string& path, TMBErrorRef* error) {
    // The job file must also stay apart from the source volume, not just have a usable path.
    if (!TMJTemporaryFile::verifyTargetPath(path, TMJTemporaryFile::Contents::document, error) ||
        !TMJOutputGuard::verifyOutputApart(path, {model.volumePath()}, error))
        return false;
    // Archived before the temporary file is created, so a model that cannot be archived leaves no
    // file behind.
    std::shared_ptr<const TMBValue::Bytes> data = dataOfModel(model, error);
    if (!data) return false;
    TMJTemporaryFile file(TMJTemporaryFile::resolvedTargetPath(path), TMJTemporaryFile::Contents::document);
    if (!file.create(error)) return false;
    if (const int code = file.append(reinterpret_cast<const char*>(data->data()), data->size())) return file.writeError(error, code);
    return file.replaceTarget(error);
}

std::unique_ptr<TMJJobDocument> TMJJobDocument::documentWithModel(TMBRef<TMJModel> model, TMBErrorRef* error) {
    std::unique_ptr<TMJJobDocument> document(new TMJJobDocument());
    if (!document->commitMutableModel(std::move(model), error)) return nullptr;
    return document;
}

TMBRef<TMJModel> TMJJobDocument::openedModelWithFile(const std::string& path, bool* sourceMoved, const SourceLocator& locate,
                                                     TMBErrorRef* error) {
    TMBRef<TMJModel> model = modelWithFile(path, error);
    if (!model) return nullptr;
    // The digest is verified after the reopening, so that it is tested against the source now in
    // use. Either failure cancels the transaction; on success it stays open for
    // commitMutableModel.
    if (!reopenModelSource(*model, sourceMoved, locate, error) || !model->verifyDigestForBdmvData(error)) {
        model->cancelTransaction();
        return nullptr;
    }
    return model;
}

std::unique_ptr<TMJJobDocument> TMJJobDocument::documentWithFile(const std::string& path, TMBErrorRef* error,
                                                                 const SourceLocator& locate) {
    bool sourceMoved = false;
    TMBRef<TMJModel> model = openedModelWithFile(path, &sourceMoved, locate, error);
    if (!model) return nullptr;
    std::unique_ptr<TMJJobDocument> document(new TMJJobDocument());
    if (!document->commitMutableModel(model, error)) return nullptr;
    // Path and moved state are recorded only once the model is committed; a failure before that
    // discards the whole document.
    document->filePath_ = path;
    document->sourceMoved_ = sourceMoved;
    return document;
}

TMJJobDocument::~TMJJobDocument() {
    // The model is reference counted and may outlive the document, so it must let go of the undo
    // manager that the document owns.
    if (model_) model_->setUndoManager(nullptr);
}

// Makes the model the document's own. It must come with an open transaction, which is ended before
// the undo manager is attached, so the work of loading does not become an undoable action.
bool TMJJobDocument::commitMutableModel(TMBRef<TMJModel> model, TMBErrorRef* error) {
    if (!model->endTransactionWithUndoAction("")) {
        model->cancelTransaction();
        return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::contentNotInitialized));
    }
    // When reverting, the former model is detached first, so that two models do not record into
    // the same undo manager.
    if (model_) model_->setUndoManager(nullptr);
    if (!model->setUndoManager(&undoManager_)) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::contentNotInitialized));
    model_ = std::move(model);
    return true;
}

bool TMJJobDocument::writeToFile(const std::string& path, TMBErrorRef* error) {
    if (!writeModelToFile(*model_, path, error)) return false;
    filePath_ = path;
    // The save point is the present number of undo actions. The undo history itself is kept, so
    // undoing past a save remains possible.
    savedUndoCount_ = undoManager_.undoCount();
    undoManager_.resetRewrittenDepth();
    // The written file now records the source in use, so an earlier move no longer counts as an
    // edit.
    sourceMoved_ = false;
    return true;
}

bool TMJJobDocument::revert(TMBErrorRef* error, const SourceLocator& locate) {
    bool sourceMoved = false;
    TMBRef<TMJModel> model = openedModelWithFile(filePath_, &sourceMoved, locate, error);
    // Until the file has been opened and verified, the document keeps its present model and undo
    // history.
    if (!model) return false;
    if (!commitMutableModel(model, error)) return false;
    // The old actions belong to the replaced model and must not be applied to the new one. With an
    // empty history the save point is 0.
    undoManager_.removeAllActions();
    undoManager_.resetRewrittenDepth();
    savedUndoCount_ = 0;
    sourceMoved_ = sourceMoved;
    return true;
}

// Edited unless undo and redo stand exactly where the job was saved: an edit made after undoing past
// the save point leaves the same count but another job.
bool TMJJobDocument::isEdited() const {
    // Saved at count 5, three undos and two redos give 4: edited. Three redos give 5 again:
    // unedited. Three undos and three new edits also give 5, and only a rewritten depth below 5
    // tells that job from the saved one.
    return sourceMoved_ || undoManager_.undoCount() != savedUndoCount_ || undoManager_.rewrittenDepth() < savedUndoCount_;
}
