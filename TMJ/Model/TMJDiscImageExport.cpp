/*
 * Gates, prepares and writes the disc image of a job. verifyExport answers the gate,
 * exportVolumeWithModel makes the volume, and startExport takes the model and that volume to run
 * exportDiscImage as a progress operation. The writer draws the image from the volume's producer
 * and calls back through two hooks, one naming the place of an offset and one checking source file
 * lengths. A failure comes back as an error, which the operation records on its progress.
 */
#include "TMJDiscImageExport.h"

#include <filesystem>

#include "TMBDataProducer.h"
#include "TMBProgressResult.h"
#include "TMBShared.h"
#include "TMJDiscImageWriter.h"
#include "TMJOutputVolume.h"
#include "TMJModel.h"
#include "TMJSourceLengthCheck.h"
#include "TMJStrings.h"
#include "TMJVolumeLayout.h"

namespace fs = std::filesystem;

TMJDiscImageExport::Verdict TMJDiscImageExport::verifyExport(const TMJModel& model) {
    // Tested from the gravest down, so a job with both errors and warnings is asked about its
    // errors.
    if (model.hasReportableErrorTypeDisaster()) return Verdict::refuse;
    if (model.hasReportableErrorTypeError()) return Verdict::askAboutErrors;
    if (model.hasReportableErrorTypeWarning()) return Verdict::askAboutWarnings;
    return Verdict::proceed;
}

TMBRef<TMBVirtualUDFVolume> TMJDiscImageExport::exportVolumeWithModel(TMJModel& model, TMBErrorRef* error) {
    TMBRef<TMBVirtualUDFVolume> volume = TMJOutputVolume::volumeForDuplication(model);
    if (!volume && !model.hasReportableErrorTypeDisaster())
        TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
    return volume;
}

bool TMJDiscImageExport::exportDiscImage(TMJModel& model, TMBVirtualUDFVolume& volume, const std::string& exportPath,
                                         TMBProgress* progress, TMBErrorRef* error) {
    // The path is checked before a producer is opened, so this early return has nothing to
    // release.
    if (!TMJDiscImageWriter::verifyImageFilePath(exportPath, error)) return false;
    TMBRef<TMBDataProducer> producer = volume.dataProducerWithEncryption(false);
    if (!producer) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
    TMBRef<TMBSourceVolume> sourceVolume = model.sourceVolume();
    TMJSourceLengthCheck lengths(volume, *sourceVolume);
    TMJVolumeLayout layout(volume);
    // The hooks refer to layout and lengths on this stack frame, so they must not be kept beyond
    // the writer's call.
    TMJDiscImageWriter::Hooks hooks{
        [&layout](uint64_t offset) { return layout.placeOfByteOffset(offset); },
        [&lengths](uint64_t offset, uint64_t length, TMBErrorRef* failure) {
            // The bound is the end of the span: for 2048 bytes at offset 4096, files beginning
            // before 6144 are checked.
            return lengths.verifyFilesBeginningBefore(offset + length, failure);
        },
        TMJStrings::table().format(TMJMessage::writingDiscImage, fs::path(exportPath).filename().string())};
    const bool written = TMJDiscImageWriter::writeImageWithDataProducer(*producer, exportPath, progress, hooks, error);
    // Both releases follow a failed write as well, and they wait until the writer has returned
    // because it reads through this producer.
    producer->releaseDataProducer();
    sourceVolume->releaseResources();
    return written;
}

TMBRef<TMBProgressController> TMJDiscImageExport::startExport(const TMBRef<TMJModel>& model,
                                                              const TMBRef<TMBVirtualUDFVolume>& volume,
                                                              const std::string& exportPath, const TMBProgressOwner& owner,
                                                              TMBProgress::Completion completion, TMBErrorRef* error) {
    TMBValue context = TMBValue::Dictionary{};
    context.set(TMBValue(modelKey), TMBValue(model));
    context.set(TMBValue(virtualVolumeKey), TMBValue(volume));
    context.set(TMBValue(exportPathKey), TMBValue(exportPath));
    // The work holds the model and the volume until it ends.
    auto work = [model, volume](TMBProgress& progress) {
        TMBErrorRef failure;
        const std::string exportPath = progress.context()[TMBValue(exportPathKey)].stringValue();
        // A failure that left no error object gets the general message, so the progress receives
        // an error either way.
        if (!exportDiscImage(*model, *volume, exportPath, &progress, &failure))
            progress.setProgressError(failure ? failure : TMBShared::appError(TMJStrings::table().text(TMJMessage::imageNotPrepared)));
    };
    const std::string name = TMJStrings::table().format(TMJMessage::exportImage, fs::path(exportPath).filename().string());
    TMBErrorRef startFailure;
    TMBRef<TMBProgressController> group =
        TMBProgressController::startProgressWithOperation(work, name, owner, context, std::move(completion), true, &startFailure);
    // The reason for the failed start is placed inside the export's own message, as empty text
    // when none was given.
    if (!group && error)
        *error = TMBShared::appError(TMJStrings::table().format(
            TMJMessage::exportNotStarted, startFailure ? startFailure->localizedDescription() : std::string()));
    return group;
}
