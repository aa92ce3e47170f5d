#pragma once
// Extracting a full image of a source (a BDMV folder, a disc image or a disc) without making a job:
// the source is copied into a new UDF 2.50 volume that keeps every file, arranged, and the volume's
// image written into a file, as a background progress operation.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBVirtualUDFVolume.h"

class TMBSourceFile;
class TMBSourceVolume;
class TMJModel;

class TMJDiscImageExtraction {
public:
    static constexpr uint32_t sectorAlignment = 32;
    static constexpr const char* streamDirectoryPath = "/BDMV/STREAM";
    // Context keys of the operation.
    static constexpr const char* discPathKey = "discPath";
    static constexpr const char* imageFilePathKey = "imageFilePath";

    // The volume an extraction writes, made in the model's tree inside its open transaction: a copy of
    // the source volume named by the identifier (a UDF source keeps its file placement), stream files
    // marked as transport streams, the root group holding the root directory, arranged, and every
    // source file served from the model's source volume. Null only when the source has no tree.
    // Only stream files that are transport streams are marked. Adds to `warnings` (when given) what the
    // copy carries over as it is, one line each naming the file: items of a source folder that are
    // neither file nor folder (left out), every problem of the navigation, and stream files that are
    // not transport streams (copied unchanged).
    static TMBRef<TMBVirtualUDFVolume> extractionVolumeWithModel(TMJModel& model, const std::string& volumeIdentifier,
                                                                 std::vector<std::string>* warnings = nullptr);

    // False with an error naming the first arrangement problem that keeps the image from being
    // written (an error or a disaster); notices and warnings pass.
    static bool verifyArrangement(TMBVirtualUDFVolume& volume, const std::string& sourceName, TMBErrorRef* error);

    // Every source file of the directory and its subdirectories that has no promiser yet reads the
    // model's source file of the same folder and name.
    static void giveSourcePromisers(TMBVirtualUDFDirectory& directory, TMJModel& model);

    // The volume identifier of an image file: its name without extension.
    static std::string volumeIdentifierForImageFilePath(const std::string& imageFilePath);

    // extractDiscImageOperationWithProgress:error: the whole extraction on the calling thread (the
    // work of the background operation). The image file is replaced only on success.
    // Adds the warnings of extractionVolumeWithModel to `warnings` (when given).
    static bool extractDiscImage(const std::string& discPath, const std::string& imageFilePath, TMBProgress* progress,
                                 TMBErrorRef* error, std::vector<std::string>* warnings = nullptr);

    // Starts the extraction as a background operation named after the image file (main thread) and
    // answers its group (null with an error when it cannot start). The completion gets the result on
    // the main thread; its last error says why the extraction failed. The warnings of the source are
    // added to `warnings` (when given) before the completion runs.
    static TMBRef<TMBProgressController> startExtraction(const std::string& discPath, const std::string& imageFilePath,
                                                         TMBProgress::Completion completion, TMBErrorRef* error,
                                                         std::shared_ptr<std::vector<std::string>> warnings = nullptr);

private:
    // Marks the stream files that are transport streams; answers a warning for each that is not.
    static std::vector<std::string> markStreamFiles(TMBVirtualUDFVolume& volume, TMBSourceVolume& sourceVolume);
    // Why a source file is not a BD transport stream, or nothing when it is one: its length is a
    // multiple of 192 and its first and last source packets carry the sync byte 0x47 at byte 4.
    static std::optional<std::string> transportStreamFault(TMBSourceFile& file);
};
