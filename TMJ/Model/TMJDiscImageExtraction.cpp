/*
 * Copies a source into a new virtual UDF volume and writes that volume's image into a file.
 * extractDiscImage sets the order: the output path is checked, the model is opened, the volume is
 * built and its arrangement verified inside the model's open transaction, and only after that
 * transaction has ended are bytes produced and written. Building the volume marks the stream files
 * first and connects the files to their source data last. startExtraction runs the same sequence
 * as a background operation, handing the two paths over in the operation's context.
 */
#include "TMJDiscImageExtraction.h"

#include <array>
#include <filesystem>

#include "TMBDataProducer.h"
#include "TMBProgressResult.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBSourceFolderVolume.h"
#include "TMBTransportPacket.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFSourcePromiser.h"
#include "TMJDiscImageWriter.h"
#include "TMJModel.h"
#include "TMJOutputGuard.h"
#include "TMJStrings.h"
#include "TMJVolumeLayout.h"

namespace fs = std::filesystem;

TMBRef<TMBVirtualUDFVolume> TMJDiscImageExtraction::extractionVolumeWithModel(TMJModel& model,
                                                                              const std::string& volumeIdentifier,
                                                                              std::vector<std::string>* warnings) {
    TMBRef<TMBVirtualUDFVolume> volume = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(
        model.sourceVolume().get(), true, sectorAlignment, {}, &model);
    if (!volume) return nullptr;
    volume->setVolumeIdentifier(volumeIdentifier);
    // Runs even when the caller wants no warnings, because this call also does the marking; only
    // the texts are dropped then.
    const std::vector<std::string> streamWarnings = markStreamFiles(*volume, *model.sourceVolume());
    if (warnings) {
        if (TMBSourceFolderVolume* folder = model.sourceVolume()->asMacVolume())
            warnings->insert(warnings->end(), folder->leftOutItemWarnings().begin(), folder->leftOutItemWarnings().end());
        // The caller's list is appended to, never cleared, and keeps a fixed order: items left out
        // of a source folder, then problems of the navigation, then stream files.
        const std::vector<std::string> contentProblems = model.contentProblems();
        warnings->insert(warnings->end(), contentProblems.begin(), contentProblems.end());
        warnings->insert(warnings->end(), streamWarnings.begin(), streamWarnings.end());
    }
    TMBRef<TMBVirtualUDFGroup> rootGroup = volume->rootGroup();
    // The index is the current child count, so the root directory goes behind whatever the group
    // already holds. It joins the group before the volume is arranged.
    rootGroup->insertObjectInGroupChildrenAtIndex(volume->rootDirectory(), rootGroup->countOfGroupChildren());
    volume->rearrangeVolumeNodes();
    giveSourcePromisers(*volume->rootDirectory(), model);
    return volume;
}

std::vector<std::string> TMJDiscImageExtraction::markStreamFiles(TMBVirtualUDFVolume& volume, TMBSourceVolume& sourceVolume) {
    std::vector<std::string> warnings;
    // A source without this folder gives a null reference; the count below is then 0, the loop
    // does not run and no warning arises.
    TMBRef<TMBVirtualUDFDirectory> streams = volume.directoryForPath(streamDirectoryPath);
    for (std::size_t i = 0, count = streams ? streams->countOfDirectoryChildren() : 0; i < count; ++i) {
        // Looks at the direct children of the folder only. A child that is not a source file, such
        // as a subfolder, is passed over without a warning.
        TMBRef<TMBVirtualUDFSourceFile> file = TMBCast<TMBVirtualUDFSourceFile>(streams->objectInDirectoryChildrenAtIndex(i));
        if (!file) continue;
        TMBRef<TMBSourceNode> node = sourceVolume.nodeForPath(file->sourceDirectoryPath(), file->sourceFileName());
        TMBSourceFile* source = node ? node->asFile() : nullptr;
        // Marking rests on the absence of a proven fault: a file whose source node is not found,
        // or is not a file, has none and is marked below.
        const std::optional<std::string> fault = source ? transportStreamFault(*source) : std::nullopt;
        if (fault) {
            warnings.push_back(TMJStrings::table().format(TMJMessage::streamFileNotTransportStream,
                                                          TMJVolumeLayout::pathOfNode(*file), *fault));
            continue;
        }
        file->setIsTransportStream(true);
    }
    return warnings;
}

// Tests only the length and the two outermost packets, so the cost stays the same however long the
// stream is. An empty file, one without a producer and one that cannot be read give no fault,
// since none has been shown.
std::optional<std::string> TMJDiscImageExtraction::transportStreamFault(TMBSourceFile& file) {
    constexpr uint64_t packetLength = TMBTransportPacket::sourcePacketByteLength;
    constexpr uint8_t syncByte = 0x47;
    const uint64_t length = file.byteLength();
    // A length of 384 is two packets and passes; 400 leaves a remainder of 16 and is reported.
    if (length % packetLength != 0) return TMBFormat("its length %qu is no multiple of %qu", length, packetLength);
    // Zero passes the test above as a multiple of 192, and must leave here: length - packetLength
    // below is unsigned and would wrap round to a huge offset.
    if (length == 0) return std::nullopt;
    TMBRef<TMBDataProducer> producer = file.dataProducer();
    if (!producer) return std::nullopt;
    std::array<uint8_t, packetLength> packet{};
    std::optional<std::string> fault;
    // For 1920 bytes the offsets are 0 and 1728. A file of a single packet gives 0 twice and is
    // simply read two times.
    for (const uint64_t offset : {uint64_t{0}, length - packetLength}) {
        // A failed read ends the test without a fault. Both exits from the loop use break rather
        // than return, so that the producer is released below.
        if (!producer->produceDataInBuffer(packet.data(), packetLength, offset)) break;
        // A source packet puts four bytes in front of the 188-byte transport packet, which is why
        // the sync byte is looked for at index 4.
        if (packet[4] != syncByte) {
            fault = TMBFormat("the source packet at byte %qu has no sync byte 0x47", offset);
            break;
        }
    }
    producer->releaseDataProducer();
    return fault;
}

// Walks the tree depth first. Promisers are looked up by the folder and name a file had in the
// source, not by its place in the new volume.
void TMJDiscImageExtraction::giveSourcePromisers(TMBVirtualUDFDirectory& directory, TMJModel& model) {
    TMBRef<TMBSourceVolume> sourceVolume = model.sourceVolume();
    for (std::size_t i = 0, count = directory.countOfDirectoryChildren(); i < count; ++i) {
        TMBRef<TMBVirtualUDFChild> child = directory.objectInDirectoryChildrenAtIndex(i);
        if (TMBVirtualUDFDirectory* subdirectory = child->asDirectory()) {
            giveSourcePromisers(*subdirectory, model);
            continue;
        }
        TMBRef<TMBVirtualUDFSourceFile> file = TMBCast<TMBVirtualUDFSourceFile>(child);
        // A promiser that is already set stays, so a second run over the same tree changes only
        // files that still lack one.
        if (!file || file->promiser()) continue;
        // When the source has no such node, or it is a folder, the file is left without a promiser
        // and no error is raised here.
        TMBRef<TMBSourceNode> source = sourceVolume->nodeForPath(file->sourceDirectoryPath(), file->sourceFileName());
        if (TMBSourceFile* sourceFile = source ? source->asFile() : nullptr)
            file->setPromiser(TMBMake<TMBVirtualUDFSourcePromiser>(TMBRef<TMBSourceFile>(sourceFile)));
    }
}

bool TMJDiscImageExtraction::verifyArrangement(TMBVirtualUDFVolume& volume, const std::string& sourceName,
                                               TMBErrorRef* error) {
    TMJVolumeLayout layout(volume);
    for (const TMJVolumeLayout::Problem& problem : layout.problems()) {
        // Compares severities by their numeric order, so the problem types must keep ascending
        // from notice to disaster for this test to hold.
        if (problem.type < TMBVirtualUDFVolume::errorError) continue;
        // The node name, if there is one, goes in front as "name: text"; a problem of the volume
        // as a whole has only its text.
        std::string text = problem.nodeName.empty() ? problem.text : problem.nodeName + ": " + problem.text;
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::layoutNotCreated, sourceName, text));
    }
    return true;
}

std::string TMJDiscImageExtraction::volumeIdentifierForImageFilePath(const std::string& imageFilePath) {
    // Drops only the last extension and the folders: "/out/Disc.part1.iso" gives "Disc.part1". The
    // length and characters of the result are not checked here.
    return fs::path(imageFilePath).stem().string();
}

bool TMJDiscImageExtraction::extractDiscImage(const std::string& discPath, const std::string& imageFilePath,
                                              TMBProgress* progress, TMBErrorRef* error, std::vector<std::string>* warnings) {
    // Both checks come before the model is built, so an unusable target, or one that collides with
    // the paths read from the source, is refused before that work begins.
    if (!TMJDiscImageWriter::verifyImageFilePath(imageFilePath, error) ||
        !TMJOutputGuard::verifyOutputApart(imageFilePath, TMJOutputGuard::readPathsOfDiscSource(discPath), error))
        return false;
    // The model arrives with its transaction open. Each failure from here until the transaction is
    // ended has to cancel it before returning.
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(discPath, progress, error);
    if (!model) return false;
    if (progress) progress->setActionName(TMJStrings::table().text(TMJMessage::arrangingVolume));
    TMBRef<TMBVirtualUDFVolume> volume =
        extractionVolumeWithModel(*model, volumeIdentifierForImageFilePath(imageFilePath), warnings);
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
    // Turns a failed byte offset into a place in the volume for the error text. The hook holds
    // this object by reference, so it must live until the writing has returned.
    TMJVolumeLayout layout(*volume);
    bool written = TMJDiscImageWriter::writeImageWithDataProducer(
        *producer, imageFilePath, progress, {.describeOffset = [&layout](uint64_t offset) { return layout.placeOfByteOffset(offset); }}, error);
    // The result is kept in a variable so that the releases run after a failed or cancelled
    // writing too: first the producer, then the source volume it draws on.
    producer->releaseDataProducer();
    model->sourceVolume()->releaseResources();
    return written;
}

TMBRef<TMBProgressController> TMJDiscImageExtraction::startExtraction(const std::string& discPath,
                                                                      const std::string& imageFilePath,
                                                                      TMBProgress::Completion completion,
                                                                      TMBErrorRef* error,
                                                                      std::shared_ptr<std::vector<std::string>> warnings) {
    TMBValue context = TMBValue::Dictionary{};
    context.set(TMBValue(discPathKey), TMBValue(discPath));
    context.set(TMBValue(imageFilePathKey), TMBValue(imageFilePath));
    // The work can outlive this call, so it shares ownership of the warnings list and takes the
    // paths from the operation's context. An empty pointer turns into null, which extractDiscImage
    // accepts as no list.
    auto work = [warnings](TMBProgress& progress) {
        // Collects the error for the operation. A failure that left no error still gets a general
        // one below, so the operation does not end looking successful.
        TMBErrorRef failure;
        const TMBValue& context = progress.context();
        if (!extractDiscImage(context[TMBValue(discPathKey)].stringValue(), context[TMBValue(imageFilePathKey)].stringValue(),
                              &progress, &failure, warnings.get()))
            progress.setProgressError(failure ? failure : TMBShared::appError(TMJStrings::table().text(TMJMessage::imageNotPrepared)));
    };
    // The operation's name shows the file name with its extension, unlike the volume identifier.
    std::string name = TMJStrings::table().format(TMJMessage::extractImage, fs::path(imageFilePath).filename().string());
    return TMBProgressController::startProgressWithOperation(work, name, TMBProgressOwner::none(), context,
                                                             std::move(completion), true, error);
}
