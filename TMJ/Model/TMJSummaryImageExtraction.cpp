/*
 * Builds a reduced volume from a job's source, puts the archived job in its root and writes the
 * result as an image file. startExtraction wraps extractSummaryImage in a background operation;
 * that in turn checks the target, has the volume made inside a model transaction and streams it
 * through a data producer. Within the transaction the job is archived first, then the volume is
 * created, cut, extended by the archive and arranged, and last given its source promisers. Each
 * step reports failure through the error argument, and the caller above it stops there.
 */
#include "TMJSummaryImageExtraction.h"

#include <filesystem>

#include "TMBDataProducer.h"
#include "TMBProgressResult.h"
#include "TMBShared.h"
#include "TMBSourceNameComparison.h"
#include "TMBTransactionArchiver.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMJDiscImageExtraction.h"
#include "TMJDiscImageWriter.h"
#include "TMJJobDocument.h"
#include "TMJModel.h"
#include "TMJStrings.h"
#include "TMJVolumeLayout.h"

namespace fs = std::filesystem;

std::string TMJSummaryImageExtraction::archiveFileName() {
    return std::string(archiveBaseName) + "." + TMJJobDocument::fileExtension;
}

// A UDF source with an empty identifier goes straight to the default text; the folder name is
// tried only for other sources. A volume path ending in a slash has an empty last component and
// ends at the default as well.
std::string TMJSummaryImageExtraction::volumeIdentifierForModel(TMJModel& model) {
    TMBRef<TMBSourceVolume> source = model.sourceVolume();
    if (source && source->asUDFVolume()) {
        if (!source->volumeIdentifier().empty()) return source->volumeIdentifier();
    } else {
        const std::string folderName = fs::path(model.volumePath()).filename().string();
        if (!folderName.empty()) return folderName;
    }
    return TMJStrings::table().text(TMJMessage::summaryUnnamedVolume);
}

std::vector<std::string> TMJSummaryImageExtraction::rootJobFilePaths(TMJModel& model) {
    std::vector<std::string> paths;
    TMBRef<TMBSourceDirectory> root = model.sourceVolume()->rootDirectory();
    // The dot is added because extension() returns one with its result, while fileExtension is
    // stored without it.
    const std::string extension = std::string(".") + TMJJobDocument::fileExtension;
    // Without a root directory the count is 0 and the list comes back empty.
    for (std::size_t i = 0, count = root ? root->countOfDirectoryNodes() : 0; i < count; ++i) {
        TMBRef<TMBSourceNode> node = root->objectInDirectoryNodesAtIndex(i);
        // Case is ignored, so a job file whose extension is in capitals is left out of the copy
        // too.
        if (node->asFile() && TMBSourceNameComparison::equalIgnoringCase(fs::path(node->nodeName()).extension().string(), extension))
            paths.push_back("/" + node->nodeName());
    }
    return paths;
}

void TMJSummaryImageExtraction::cutStreamFiles(TMBVirtualUDFVolume& volume) {
    TMBRef<TMBVirtualUDFDirectory> streams = volume.directoryForPath(TMJDiscImageExtraction::streamDirectoryPath);
    for (std::size_t i = 0, count = streams ? streams->countOfDirectoryChildren() : 0; i < count; ++i) {
        TMBVirtualUDFSourceFile* file = streams->objectInDirectoryChildrenAtIndex(i)->asSourceFile();
        // A file of 10000 bytes is cut to 6144; one of exactly 6144 is left alone. Only the length
        // is set here, which is why this has to run before the volume is arranged.
        if (file && !file->promiser() && file->byteLength() > streamHeadByteLength) file->setByteLength(streamHeadByteLength);
    }
}

// The order matters: the cut lengths and the added archive both affect the layout, so they come
// before rearrangeVolumeNodes(), and the arrangement can only be verified after it. Promisers come
// last because cutStreamFiles passes over files that already have one.
bool TMJSummaryImageExtraction::buildSummaryVolume(TMBVirtualUDFVolume& volume, TMJModel& model,
                                                   const TMBValue::Bytes& archive, TMBErrorRef* error) {
    volume.setVolumeIdentifier(volumeIdentifierForModel(model));
    volume.setAreSectorOffsetsLocked(false);
    cutStreamFiles(volume);
    if (!TMBVirtualUDFPromiseFile::fileWithData(archive, archiveFileName(), volume.rootDirectory().get()))
        return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::summaryModelNotArchived));
    TMBRef<TMBVirtualUDFGroup> rootGroup = volume.rootGroup();
    // Inserting at the current count appends the root directory behind the group's other children.
    rootGroup->insertObjectInGroupChildrenAtIndex(volume.rootDirectory(), rootGroup->countOfGroupChildren());
    volume.rearrangeVolumeNodes();
    if (!TMJDiscImageExtraction::verifyArrangement(volume, model.volumePath(), error)) return false;
    TMJDiscImageExtraction::giveSourcePromisers(*volume.rootDirectory(), model);
    return true;
}

TMBRef<TMBVirtualUDFVolume> TMJSummaryImageExtraction::archivedJobVolume(TMJModel& model, TMBErrorRef* error) {
    // Archiving comes first, so a job that cannot be archived fails before a volume is made. The
    // shared pointer keeps the bytes alive while buildSummaryVolume uses them by reference.
    std::shared_ptr<const TMBValue::Bytes> archive = TMBTransactionArchiver::archivedRootObject(model);
    if (!archive) {
        TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::summaryModelNotArchived));
        return nullptr;
    }
    TMBRef<TMBVirtualUDFVolume> volume = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(
        model.sourceVolume().get(), true, sectorAlignment, rootJobFilePaths(model), &model);
    if (!volume) {
        TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::summaryImageNotCreated));
        return nullptr;
    }
    return buildSummaryVolume(*volume, model, *archive, error) ? volume : nullptr;
}

TMBRef<TMBVirtualUDFVolume> TMJSummaryImageExtraction::summaryVolumeWithModel(TMJModel& model, TMBErrorRef* error) {
    // The open transaction keeps every other change of the job out while the archive and the volume are made.
    if (!model.beginIndependentTransaction()) {
        TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::summaryImageNotCreated));
        return nullptr;
    }
    TMBRef<TMBVirtualUDFVolume> volume = archivedJobVolume(model, error);
    // Once the transaction has begun, one of these two calls has to close it: it ends when there
    // is a volume and is cancelled when archiving or building failed.
    if (volume) model.endIndependentTransaction();
    else model.cancelTransaction();
    return volume;
}

bool TMJSummaryImageExtraction::extractSummaryImage(TMJModel& model, const std::string& imageFilePath,
                                                    TMBProgress* progress, TMBErrorRef* error) {
    // Checked before anything is built, so an unusable path fails without the cost of arranging a
    // volume.
    if (!TMJDiscImageWriter::verifyImageFilePath(imageFilePath, error)) return false;
    if (progress) progress->setActionName(TMJStrings::table().text(TMJMessage::arrangingVolume));
    TMBRef<TMBVirtualUDFVolume> volume = summaryVolumeWithModel(model, error);
    if (!volume) return false;
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    if (!producer) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::summaryImageNotCreated));
    TMJVolumeLayout layout(*volume);
    // The callback refers to the local layout, which refers to the local volume. Both outlive this
    // call; a writer that kept the callback for later would be left with a dangling reference.
    const bool written = TMJDiscImageWriter::writeImageWithDataProducer(
        *producer, imageFilePath, progress,
        {.describeOffset = [&layout](uint64_t offset) { return layout.placeOfByteOffset(offset); }}, error);
    // The result is kept until after the release, so a failed or cancelled write lets go of the
    // producer and the source's resources as well.
    producer->releaseDataProducer();
    model.sourceVolume()->releaseResources();
    return written;
}

TMBRef<TMBProgressController> TMJSummaryImageExtraction::startExtraction(const TMBRef<TMJModel>& model,
                                                                         const std::string& imageFilePath,
                                                                         const TMBProgressOwner& owner,
                                                                         TMBProgress::Completion completion,
                                                                         TMBErrorRef* error) {
    TMBValue context = TMBValue::Dictionary{};
    context.set(TMBValue(modelKey), TMBValue(model));
    context.set(TMBValue(imageFilePathKey), TMBValue(imageFilePath));
    // The work holds the model until it ends.
    auto work = [model](TMBProgress& progress) {
        TMBErrorRef failure;
        const std::string imageFilePath = progress.context()[TMBValue(imageFilePathKey)].stringValue();
        // The operation needs an error to count as failed, so a general one stands in when the
        // extraction gave none.
        if (!extractSummaryImage(*model, imageFilePath, &progress, &failure))
            progress.setProgressError(failure ? failure : TMBShared::appError(TMJStrings::table().text(TMJMessage::summaryImageNotCreated)));
    };
    // Only the last path component is shown: "/out/film.iso" appears as "film.iso".
    const std::string name =
        TMJStrings::table().format(TMJMessage::extractSummaryImage, fs::path(imageFilePath).filename().string());
    TMBErrorRef startFailure;
    TMBRef<TMBProgressController> group =
        TMBProgressController::startProgressWithOperation(work, name, owner, context, std::move(completion), true, &startFailure);
    // The caller may pass no error pointer. The start failure may be empty too, and then the
    // message carries an empty reason.
    if (!group && error)
        *error = TMBShared::appError(TMJStrings::table().format(
            TMJMessage::summaryNotStarted, startFailure ? startFailure->localizedDescription() : std::string()));
    return group;
}
