/*
 * Turns a chosen source into a job model on a background operation. startImport has the path
 * checked, then hands importVolumeModel to the progress controller; the model comes back through a
 * holder shared by the work and result closures. importVolumeModel opens the source, looks in its
 * root folder for a job file and either decodes that job or reads the disc's own data. A model
 * leaves here with its transaction still open, so each failing path after its creation has to
 * cancel that transaction.
 */
#include "TMJJobImport.h"

#include <filesystem>
#include <memory>

#include "TMBProgressResult.h"
#include "TMBShared.h"
#include "TMBSourceNameComparison.h"
#include "TMJJobDocument.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

namespace {
// The extension is compared with its dot. A file named just ".tamber" has no extension for
// std::filesystem and so does not count as a job file.
bool isJobFileName(const std::string& name) {
    const std::string extension = fs::path(name).extension().string();
    return TMBSourceNameComparison::equalIgnoringCase(extension, std::string(".") + TMJJobDocument::fileExtension);
}
}  // namespace

bool TMJJobImport::volumeAliasForImport(const std::string& chosenPath, TMBRef<TMBFileAlias>* alias,
                                        TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    // The problem is collected apart from the caller's error so that its text can be wrapped in
    // the import message.
    TMBErrorRef problem;
    if (!TMJModel::volumeAliasForChosenPath(chosenPath, alias, driver, &problem))
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::sourceNotImported, problem->localizedDescription()));
    // A null driver means a plain folder and passes. A driver that is not of an image holds a
    // drive, which is released before the refusal because no model will take it over.
    if (*driver && !(*driver)->isImgMedia()) {
        (*driver)->releaseResources();
        return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::discInDrive), TMJStrings::table().text(TMJMessage::importFolderOrImage));
    }
    return true;
}

TMBRef<TMBProgressController> TMJJobImport::startImport(const std::string& chosenPath, Completion completion,
                                                        TMBErrorRef* error) {
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    if (!volumeAliasForImport(chosenPath, &alias, &driver, error)) return nullptr;
    // The work and the result are separate closures, so the model passes between them through this
    // shared holder; it stays null until the work succeeds.
    auto imported = std::make_shared<TMBRef<TMJModel>>();
    auto work = [alias, driver, imported](TMBProgress& progress) {
        TMBErrorRef failure;
        *imported = importVolumeModel(alias, driver, &progress, &failure);
        if (*imported) return;
        // A cancel is passed on unwrapped: inside an application error it would no longer be
        // recognised as the user's cancel.
        if (TMBShared::isCancel(failure)) progress.setProgressError(failure);
        else progress.setProgressError(TMBShared::appError(TMJStrings::table().format(TMJMessage::sourceNotImported, failure ? failure->localizedDescription() : "")));
    };
    auto result = [imported, completion = std::move(completion)](const TMBProgressResult& result) {
        TMBRef<TMJModel> model = result.lastError() ? nullptr : *imported;
        // The operation can end with an error although the model was finished. Nobody receives
        // that model, so its open transaction is cancelled here.
        if (!model && *imported) (*imported)->cancelTransaction();
        // With neither a model nor an error, the completion gets the cancel error, so it is never
        // called with both null.
        completion(model, model ? nullptr : (result.lastError() ? result.lastError() : TMBShared::cancelError()));
    };
    TMBValue context = TMBValue::Dictionary{};
    context.set(TMBValue("volumeAlias"), TMBValue(alias));
    if (driver) context.set(TMBValue("driver"), TMBValue(driver));
    TMBErrorRef problem;
    TMBRef<TMBProgressController> group = TMBProgressController::startProgressWithOperation(
        work, TMJStrings::table().format(TMJMessage::importJob, alias->target()), TMBProgressOwner::none(), context, result, true, &problem);
    if (!group) TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::importNotStarted, problem ? problem->localizedDescription() : ""));
    return group;
}

TMBRef<TMJModel> TMJJobImport::importVolumeModel(const TMBRef<TMBFileAlias>& alias, const TMBRef<UDFDriver>& driver,
                                                 TMBProgress* progress, TMBErrorRef* error) {
    TMBRef<TMJModel> model = TMJModel::modelWithVolume(alias, driver, progress, error);
    if (!model) return nullptr;
    // The model made so far served to look into the root folder. When a job is found it is
    // dropped, and the job's own model opens the same alias and driver again.
    if (TMBRef<TMBSourceNode> jobNode = carriedJobNode(*model)) {
        model->cancelTransaction();
        return restoredModel(*jobNode, alias, driver, error);
    }
    if (!model->openBdmvAuthoringInfo(progress, error)) {
        model->cancelTransaction();
        return nullptr;
    }
    return model;
}

TMBRef<TMBSourceNode> TMJJobImport::carriedJobNode(TMJModel& model) {
    TMBRef<TMBSourceDirectory> root = model.sourceVolume()->rootDirectory();
    // The first match in node order wins; further job files in the root are ignored. Without a
    // root folder the count is 0 and the result is null.
    for (std::size_t i = 0, count = root ? root->countOfDirectoryNodes() : 0; i < count; ++i) {
        TMBRef<TMBSourceNode> node = root->objectInDirectoryNodesAtIndex(i);
        if (node->asFile() && isJobFileName(node->nodeName())) return node;
    }
    return nullptr;
}

// A job carried by its source is restored as it was saved, without verifying the source against its
// digest: a summary image carries its stream files cut short, so it could never verify. Outputs verify
// the source before they copy anything from it.
TMBRef<TMJModel> TMJJobImport::restoredModel(TMBSourceNode& jobNode, const TMBRef<TMBFileAlias>& alias,
                                             const TMBRef<UDFDriver>& driver, TMBErrorRef* error) {
    std::optional<TMBValue::Bytes> data;
    // The length is checked before reading, so an oversized file is never loaded. A file of
    // exactly 2147483648 bytes is still read; one byte more ends in the same error as a failed
    // read.
    if (jobNode.asFile()->byteLength() <= TMJJobDocument::maximumFileLength) data = TMBSourceVolume::allDataFromSourceFile(&jobNode);
    if (!data) {
        TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::rootJobUnreadable, jobNode.nodeName()));
        return nullptr;
    }
    TMBRef<TMJModel> model = TMJJobDocument::modelWithData(*data, jobNode.nodeName(), error);
    if (!model) return nullptr;
    if (!model->reopenWithVolume(alias, driver, error)) {
        // Decoding left its transaction open, and the caller gets only null, so it has to be
        // cancelled here.
        model->cancelTransaction();
        return nullptr;
    }
    return model;
}
