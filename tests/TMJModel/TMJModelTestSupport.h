#pragma once
// Helpers of the model tests: scratch folders, shell commands, and running an extraction as the
// background operation it is.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMJModel.h"
#include "TestCommands.h"
#include "TestFiles.h"

// A new empty folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of every entry (hidden ones included) directly in the folder.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> patternBytes(std::size_t length, uint32_t seed);


// Starts an operation group that writes an image, with the completion it must call.
using ImageOperationStart = std::function<TMBRef<TMBProgressController>(TMBProgress::Completion, TMBErrorRef*)>;
// Runs the group on the main run loop until it and every operation are gone and answers the group's
// last error (null on success, the start error when it did not start). With `cancel` the operations
// are asked to cancel once they write the image.
TMBErrorRef runImageOperation(const ImageOperationStart& start, bool cancel = false);

// Runs TMJDiscImageExtraction as a background operation on the main run loop and answers the group's
// last error (null on success). With `cancel` the operation is asked to cancel once it writes the image.
TMBErrorRef runExtraction(const std::string& discPath, const std::string& imageFilePath, bool cancel = false);

// Runs TMJJobImport as a background operation on the main run loop and answers the model (its
// construction or decoding transaction open), or null with the group's last error.
TMBRef<TMJModel> runImport(const std::string& chosenPath, TMBErrorRef* error);
// Imports and commits the model: the job as a new document would hold it. Null with the error.
TMBRef<TMJModel> importedJob(const std::string& chosenPath, TMBErrorRef* error);
