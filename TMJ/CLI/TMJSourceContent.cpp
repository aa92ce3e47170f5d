/*
 * Opens a source folder, an image or a saved job and keeps its model, navigation content, display
 * path and digest together. openSourceOrJob picks openJob or open; open wraps load, which builds
 * the content, and adds the path to its error. The other methods work on model_ and content_, so
 * one of the open calls must have succeeded first.
 */
#include "TMJSourceContent.h"

#include <filesystem>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBSourceNameComparison.h"

namespace {
std::string hexText(const TMBValue::Bytes& bytes) {
    std::string text;
    for (uint8_t byte : bytes) text += TMBFormat("%.2x", byte);
    return text;
}
}  // namespace

bool TMJSourceContent::open(const std::string& sourcePath, TMBErrorRef* error, const TMBTransactionObject* contentRoot) {
    if (load(sourcePath, contentRoot, error)) return true;
    // On a first open, basePath_ is still empty if the model could not be made, and that error
    // keeps its own text. A cancel stays unwrapped so that callers can still recognise it.
    if (error && *error && !(*error)->isCancel() && !basePath_.empty())
        *error = TMBShared::appError(TMBFormat("%@: %@", basePath_, (*error)->localizedDescription()));
    return false;
}

// The copy shares the job and the model and keeps basePath_ and contentDigest_, so the digest
// still describes what was first loaded.
TMJSourceContent TMJSourceContent::withContent(TMBRef<TMDContent> content) const {
    TMJSourceContent other = *this;
    other.content_ = std::move(content);
    return other;
}

bool TMJSourceContent::load(const std::string& sourcePath, const TMBTransactionObject* contentRoot, TMBErrorRef* error) {
    model_ = TMJModel::modelWithDiscPath(sourcePath, nullptr, error);
    if (!model_) return false;
    basePath_ = model_->volumePath();
    TMBValue::Bytes digest;
    content_ = TMJModel::contentWithSourceVolume(sourceVolume(), nullptr, &digest, error, contentRoot ? contentRoot : model_.get());
    if (!content_) {
        // Both ways out close the model's transaction: cancelled here, ended below with an empty
        // undo name.
        model_->cancelTransaction();
        return false;
    }
    model_->endTransactionWithUndoAction("");
    contentDigest_ = hexText(digest);
    return true;
}

bool TMJSourceContent::openJob(const std::string& jobPath, TMBErrorRef* error) {
    std::unique_ptr<TMJJobDocument> job = TMJJobDocument::documentWithFile(jobPath, error);
    if (!job) {
        if (error && *error && !(*error)->isCancel()) {
            const std::string text = TMJModel::singleLineText((*error)->localizedDescription());
            *error = TMBShared::appError(text.find(jobPath) == std::string::npos ? TMBFormat("%@: %@", jobPath, text) : text);
        }
        return false;
    }
    job_ = std::move(job);
    // The model belongs to the document, so job_ is kept along with it.
    model_ = TMBRef<TMJModel>(&job_->mutableModel());
    content_ = model_->bdmvContent();
    basePath_ = jobPath;
    contentDigest_ = hexText(model_->bdmvDataDigest());
    return true;
}

bool TMJSourceContent::openSourceOrJob(const std::string& path, TMBErrorRef* error) {
    namespace fs = std::filesystem;
    // With an error code the test returns false instead of throwing, so a missing path goes to
    // open, as does a folder named x.tamber.
    std::error_code code;
    const bool isJob = fs::is_regular_file(path, code) &&
                       TMBSourceNameComparison::equalIgnoringCase(fs::path(path).extension().string(),
                                                                  std::string(".") + TMJJobDocument::fileExtension);
    return isJob ? openJob(path, error) : open(path, error);
}

TMBRef<TMDIGStream> TMJSourceContent::igStreamForClipNumber(uint32_t clipNumber, TMBErrorRef* error) const {
    TMBRef<TMDClipInfoFile> clipInfo = content_->objectInClipInfosForKey(TMBValue(clipNumber));
    if (clipInfo && clipInfo->igStream()) return clipInfo->igStream();
    TMBTransactionRootObject* root = content_->mutableRootObject();
    root->beginTransaction();
    TMBRef<TMDIGStream> stream = content_->igStreamForClipNumber(clipNumber, sourceVolume(), nullptr, error);
    // Storing the stream under its PID lets a later call return at the check above. The
    // transaction is ended even when decoding failed.
    if (stream && clipInfo) clipInfo->mutableElementaryStreams()->setObject(stream, TMBValue(TMDIGStream::streamPid));
    root->endTransactionWithUndoAction("");
    return stream;
}
