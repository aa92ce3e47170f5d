#include "TMJDiscImageExtraction.h"

#include <filesystem>

#include "TMBDataProducer.h"
#include "TMBProgressResult.h"
#include "TMBShared.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFSourcePromiser.h"
#include "TMJDiscImageWriter.h"
#include "TMJModel.h"
#include "TMJStrings.h"
#include "TMJVolumeLayout.h"

namespace fs = std::filesystem;

TMBRef<TMBVirtualUDFVolume> TMJDiscImageExtraction::extractionVolumeWithModel(TMJModel& model,
                                                                              const std::string& volumeIdentifier) {
    TMBRef<TMBVirtualUDFVolume> volume = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(
        model.sourceVolume().get(), true, sectorAlignment, {}, &model);
    if (!volume) return nullptr;
    volume->setVolumeIdentifier(volumeIdentifier);
    markStreamFiles(*volume);
    TMBRef<TMBVirtualUDFGroup> rootGroup = volume->rootGroup();
    rootGroup->insertObjectInGroupChildrenAtIndex(volume->rootDirectory(), rootGroup->countOfGroupChildren());
    volume->rearrangeVolumeNodes();
    giveSourcePromisers(*volume->rootDirectory(), model);
    return volume;
}

void TMJDiscImageExtraction::markStreamFiles(TMBVirtualUDFVolume& volume) {
    TMBRef<TMBVirtualUDFDirectory> streams = volume.directoryForPath(streamDirectoryPath);
    for (std::size_t i = 0, count = streams ? streams->countOfDirectoryChildren() : 0; i < count; ++i)
        if (TMBVirtualUDFFile* file = streams->objectInDirectoryChildrenAtIndex(i)->asFile()) file->setIsTransportStream(true);
}

void TMJDiscImageExtraction::giveSourcePromisers(TMBVirtualUDFDirectory& directory, TMJModel& model) {
    TMBRef<TMBSourceVolume> sourceVolume = model.sourceVolume();
    for (std::size_t i = 0, count = directory.countOfDirectoryChildren(); i < count; ++i) {
        TMBRef<TMBVirtualUDFChild> child = directory.objectInDirectoryChildrenAtIndex(i);
        if (TMBVirtualUDFDirectory* subdirectory = child->asDirectory()) {
            giveSourcePromisers(*subdirectory, model);
            continue;
        }
        TMBRef<TMBVirtualUDFSourceFile> file = TMBCast<TMBVirtualUDFSourceFile>(child);
        if (!file || file->promiser()) continue;
        TMBRef<TMBSourceNode> source = sourceVolume->nodeForPath(file->sourceDirectoryPath(), file->sourceFileName());
        if (TMBSourceFile* sourceFile = source ? source->asFile() : nullptr)
            file->setPromiser(TMBMake<TMBVirtualUDFSourcePromiser>(TMBRef<TMBSourceFile>(sourceFile)));
    }
}

bool TMJDiscImageExtraction::verifyArrangement(TMBVirtualUDFVolume& volume, const std::string& sourceName,
                                               TMBErrorRef* error) {
    TMJVolumeLayout layout(volume);
    for (const TMJVolumeLayout::Problem& problem : layout.problems()) {
        if (problem.type < TMBVirtualUDFVolume::errorError) continue;
        std::string text = problem.nodeName.empty() ? problem.text : problem.nodeName + ": " + problem.text;
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::layoutNotCreated, sourceName, text));
    }
    return true;
}

std::string TMJDiscImageExtraction::volumeIdentifierForImageFilePath(const std::string& imageFilePath) {
    return fs::path(imageFilePath).stem().string();
}

bool TMJDiscImageExtraction::extractDiscImage(const std::string& discPath, const std::string& imageFilePath,
                                              TMBProgress* progress, TMBErrorRef* error) {
    if (!TMJDiscImageWriter::verifyImageFilePath(imageFilePath, error)) return false;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(discPath, progress, error);
    if (!model) return false;
    if (progress) progress->setActionName(TMJStrings::table().text(TMJMessage::arrangingVolume));
    TMBRef<TMBVirtualUDFVolume> volume =
        extractionVolumeWithModel(*model, volumeIdentifierForImageFilePath(imageFilePath));
    if (!volume) {
        model->cancelTransaction();
        return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
    }
    if (!verifyArrangement(*volume, model->volumePath(), error)) {
        model->cancelTransaction();
        return false;
    }
    model->endTransactionWithUndoAction("");
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    if (!producer) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
    TMJVolumeLayout layout(*volume);
    bool written = TMJDiscImageWriter::writeImageWithDataProducer(
        *producer, imageFilePath, progress, {.describeOffset = [&layout](uint64_t offset) { return layout.placeOfByteOffset(offset); }}, error);
    producer->releaseDataProducer();
    model->sourceVolume()->releaseResources();
    return written;
}

TMBRef<TMBProgressController> TMJDiscImageExtraction::startExtraction(const std::string& discPath,
                                                                      const std::string& imageFilePath,
                                                                      TMBProgress::Completion completion,
                                                                      TMBErrorRef* error) {
    TMBValue context = TMBValue::Dictionary{};
    context.set(TMBValue(discPathKey), TMBValue(discPath));
    context.set(TMBValue(imageFilePathKey), TMBValue(imageFilePath));
    auto work = [](TMBProgress& progress) {
        TMBErrorRef failure;
        const TMBValue& context = progress.context();
        if (!extractDiscImage(context[TMBValue(discPathKey)].stringValue(), context[TMBValue(imageFilePathKey)].stringValue(),
                              &progress, &failure))
            progress.setProgressError(failure ? failure : TMBShared::appError(TMJStrings::table().text(TMJMessage::imageNotPrepared)));
    };
    std::string name = TMJStrings::table().format(TMJMessage::extractImage, fs::path(imageFilePath).filename().string());
    return TMBProgressController::startProgressWithOperation(work, name, TMBProgressOwner::none(), context,
                                                             std::move(completion), true, error);
}
