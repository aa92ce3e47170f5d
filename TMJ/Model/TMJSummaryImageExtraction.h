#pragma once
// The summary image of a job: a UDF 2.50 image of its source's navigation files, the first 6144 bytes
// of each stream file and the archived job at the root, written as a background progress operation that
// holds the model until it ends. Importing the image again restores the job, whose navigation can be
// read and traced; its source never verifies, so nothing can be exported from it.
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBProgressOwner.h"
#include "TMBVirtualUDFVolume.h"

class TMJModel;

class TMJSummaryImageExtraction {
public:
    // A stream file keeps its first 32 source packets; a shorter one stays whole.
    static constexpr uint64_t streamHeadByteLength = 6144;
    static constexpr uint32_t sectorAlignment = 32;
    // The job archive at the root is named this, with the job files' extension.
    static constexpr const char* archiveBaseName = "TMBTRACERARCHIVE";
    // Context keys of the operation.
    static constexpr const char* modelKey = "model";
    static constexpr const char* imageFilePathKey = "imageFilePath";

    // The name of the job archive at the root of a summary image.
    static std::string archiveFileName();
    // The volume identifier of the summary: the source's UDF volume identifier, else the name of a
    // source folder, else "Image".
    static std::string volumeIdentifierForModel(TMJModel& model);

    // The summary volume of the job, made in the model's tree in an independent transaction (no undo
    // step): a copy of the source volume without job files at its root, stream files cut to their
    // heads, the archive of the model's committed state at the root, arranged, every other file read
    // from the source. Null with an error when the job cannot be archived or the layout has an error.
    static TMBRef<TMBVirtualUDFVolume> summaryVolumeWithModel(TMJModel& model, TMBErrorRef* error);

    // extractSummaryImageWithProgress:error: the work of the operation on the calling thread. The image
    // file is replaced only on success (the cancel error after a cancellation).
    static bool extractSummaryImage(TMJModel& model, const std::string& imageFilePath, TMBProgress* progress,
                                    TMBErrorRef* error);

    // Starts the summary as a background operation named after the image file (main thread) and answers
    // its group (null with an error when it cannot start). The operation holds the model until it ends;
    // the completion gets the result on the main thread, its last error saying why no image was written.
    static TMBRef<TMBProgressController> startExtraction(const TMBRef<TMJModel>& model, const std::string& imageFilePath,
                                                         const TMBProgressOwner& owner,
                                                         TMBProgress::Completion completion, TMBErrorRef* error);

private:
    // Full paths of the job files at the root of the model's source ("/NAME.tamber").
    static std::vector<std::string> rootJobFilePaths(TMJModel& model);
    // Cuts every stream file longer than its head that has no promiser yet.
    static void cutStreamFiles(TMBVirtualUDFVolume& volume);
    // The archive of the job and the summary volume that carries it, inside the open transaction.
    static TMBRef<TMBVirtualUDFVolume> archivedJobVolume(TMJModel& model, TMBErrorRef* error);
    static bool buildSummaryVolume(TMBVirtualUDFVolume& volume, TMJModel& model, const TMBValue::Bytes& archive,
                                   TMBErrorRef* error);
};
