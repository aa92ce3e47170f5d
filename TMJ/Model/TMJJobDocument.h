#pragma once
// A job document without windows: the job model it holds with its undo manager, read from a job file
// (an archive of the model) and reopened against the source its alias finds, saved into a job file that
// is replaced only once the new one is complete, and reverted to the saved file. The desktop program's
// document and the command line build on it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TMBError.h"
#include "TMBUndoManager.h"
#include "TMJModel.h"

class TMJJobDocument {
public:
    static constexpr const char* fileExtension = "tamber";
    // Job files are read whole; a longer one is refused.
    static constexpr std::size_t maximumFileLength = std::size_t(1) << 31;
    // A path whose extension is the job files' (ignoring case).
    static bool isJobFilePath(const std::string& path);

    // The model of a job archive inside its decoding transaction, its source not opened: refused (with
    // one error that names the archive) when it is not an archive of a job model of this version.
    // Register identifiers that name no register are dropped.
    static TMBRef<TMJModel> modelWithData(const TMBValue::Bytes& data, const std::string& name, TMBErrorRef* error);
    // The same from a file.
    static TMBRef<TMJModel> modelWithFile(const std::string& path, TMBErrorRef* error);
    // Asked where a job's source went when its alias no longer finds it (given the path it recorded):
    // the source the user chose, or none when the user cancels.
    using SourceLocator = std::function<std::optional<std::string>(const std::string& recordedPath)>;

    // Finds the model's source through its alias and opens it again (reopenWithVolume:driver:error:).
    // sourceMoved tells that the alias had to follow a rename. False with an error naming the source.
    static bool reopenModelSource(TMJModel& model, bool* sourceMoved, TMBErrorRef* error);
    // The same, asking the locator (when given) for the source when the alias does not find it; a source
    // found that way counts as moved. The user's cancel is the cancel error.
    static bool reopenModelSource(TMJModel& model, bool* sourceMoved, const SourceLocator& locate, TMBErrorRef* error);
    // The archive of the model's committed state; null with an error when it cannot be archived.
    static std::shared_ptr<const TMBValue::Bytes> dataOfModel(const TMJModel& model, TMBErrorRef* error);
    // Writes the model's archive into a new file beside the path and moves it over the path once complete
    // (over the file a link at the path points at). False with an error naming the path.
    static bool writeModelToFile(const TMJModel& model, const std::string& path, TMBErrorRef* error);

    // A new, untitled document of a model fresh from the import (its construction transaction open),
    // which it commits. Null with an error when the commit fails.
    static std::unique_ptr<TMJJobDocument> documentWithModel(TMBRef<TMJModel> model, TMBErrorRef* error);
    // readFromURL: reads the job file, reopens the source and verifies it, and commits the model.
    static std::unique_ptr<TMJJobDocument> documentWithFile(const std::string& path, TMBErrorRef* error,
                                                            const SourceLocator& locate = nullptr);
    ~TMJJobDocument();
    TMJJobDocument(const TMJJobDocument&) = delete;
    TMJJobDocument& operator=(const TMJJobDocument&) = delete;

    // writeToURL: saves into the file; it becomes the document's file.
    bool writeToFile(const std::string& path, TMBErrorRef* error);
    // revertToContentsOfURL: reads the document's file again and takes its model in place of the current
    // one, whose undo steps go. False (the current model kept) with an error.
    bool revert(TMBErrorRef* error, const SourceLocator& locate = nullptr);

    // The model's mutable twin (transactions) and immutable twin (committed values).
    TMJModel& mutableModel() const { return *model_; }
    TMBRef<TMJModel> immutableModel() const { return model_->immutableTwin(); }
    TMBUndoManager& undoManager() { return undoManager_; }
    // The job file; empty for a document never saved.
    const std::string& filePath() const { return filePath_; }
    // Changed since it was read or saved: an undoable change, or a source found under a new name.
    bool isEdited() const;

private:
    TMJJobDocument() = default;
    bool commitMutableModel(TMBRef<TMJModel> model, TMBErrorRef* error);
    static TMBRef<TMJModel> openedModelWithFile(const std::string& path, bool* sourceMoved, const SourceLocator& locate,
                                                TMBErrorRef* error);
    // The alias and driver of the source the model's alias records; rename tells that the alias followed one.
    static bool recordedSource(TMJModel& model, bool* renamed, TMBRef<TMBFileAlias>* alias, TMBRef<UDFDriver>* driver,
                               TMBErrorRef* error);

    TMBRef<TMJModel> model_;
    TMBUndoManager undoManager_;
    std::string filePath_;
    std::size_t savedUndoCount_ = 0;
    bool sourceMoved_ = false;
};
