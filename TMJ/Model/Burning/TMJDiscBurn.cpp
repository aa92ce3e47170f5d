/*
 * Builds a one-track libburn disc from a volume's producer, writes it and optionally verifies it.
 * burnVolume puts a digest producer between the volume and the track, so the expected SHA-1 comes
 * from the same pass that feeds the drive. writeTrack starts libburn's asynchronous write and
 * polls until the drive is idle, updating the shared Outcome as it goes. startBurn runs burnVolume
 * as a background operation, and leftover turns the Outcome into a message.
 */
#include "TMJDiscBurn.h"

#include <libburn/libburn.h>

#include <chrono>
#include <thread>

#include "TMBDigestDataProducer.h"
#include "TMBShared.h"
#include "TMJBurnDrive.h"
#include "TMJBurnLibrary.h"
#include "TMJBurnSource.h"
#include "TMJBurnVerification.h"
#include "TMJDiscImageExport.h"
#include "TMJModel.h"
#include "TMJSourceLengthCheck.h"
#include "TMJStrings.h"
#include "TMJVolumeLayout.h"

// libburn declares its C interface in the namespace burn.
using namespace burn;

namespace {
// Also bounds how long a cancel request waits before it is passed to the drive.
constexpr auto pollInterval = std::chrono::milliseconds(50);

// Gives back this code's references on every way out of writeTrack. The options stay null until a
// drive is asked for them, so an early return skips freeing them.
struct BurnObjects {
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_track* track = burn_track_create();
    burn_write_opts* options = nullptr;
    ~BurnObjects() {
        if (options) burn_write_opts_free(options);
        burn_disc_free(disc);
        burn_session_free(session);
        burn_track_free(track);
    }
};

bool shouldCancel(TMBProgress* progress) {
    return progress && (progress->progressShouldCancel() || progress->progressIsCancelled());
}
}  // namespace

// Expects outcome.sectors to be set already: it is the progress maximum and part of the failure
// text.
bool TMJDiscBurn::writeTrack(TMJBurnDrive& drive, TMBDataProducer& producer, const TMJDiscImageWriter::Hooks& hooks,
                             TMBProgress* progress, Outcome& outcome, TMBErrorRef* error) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    // Captures by reference, so a message holds the sector count as it stands when the failure is
    // reported.
    auto failed = [&](const std::string& reason) {
        return TMBShared::returnError(error, strings.format(TMJMessage::burnFailed, drive.device(), outcome.sectorsWritten,
                                                            outcome.sectors, reason));
    };
    // Declared before the burn objects and so destroyed after them: the track drops its reference
    // to the fifo while the source that the callbacks point to still exists.
    TMJBurnSource source(producer, hooks);
    if (!source.trackSource()) return failed(TMJBurnLibrary::takeProblemText());
    BurnObjects burn;
    // No offset and no tail; the 1 makes libburn pad an incomplete last sector with zeros.
    burn_track_define_data(burn.track, 0, 0, 1, BURN_MODE1);
    if (burn_track_set_source(burn.track, source.trackSource()) != BURN_SOURCE_OK) return failed(TMJBurnLibrary::takeProblemText());
    burn_session_add_track(burn.session, burn.track, BURN_POS_END);
    burn_disc_add_session(burn.disc, burn.session, BURN_POS_END);
    burn.options = burn_write_opts_new(drive.handle());
    // Zero closes the medium, so no further session can be appended.
    burn_write_opts_set_multi(burn.options, 0);
    burn_write_opts_set_underrun_proof(burn.options, 1);
    char reasons[BURN_REASONS_LEN] = {};
    // Picks a write type that suits both the medium and the disc layout, so the session and track
    // must be in place before this call. When none fits, libburn's reasons become the error text.
    if (burn_write_opts_auto_write_type(burn.options, burn.disc, reasons, 0) == BURN_WRITE_NONE) return failed(reasons);
    if (progress) {
        progress->setActionName(strings.format(TMJMessage::burnWriting, drive.device()));
        progress->setProgressMinimum(0);
        progress->setProgressMaximum(outcome.sectors);
        progress->setProgressCurrent(0);
    }
    // Takes and drops earlier messages, so that the text taken after the write belongs to this
    // burn.
    TMJBurnLibrary::takeProblemText();
    // Returns at once while libburn writes in its own thread. The status must first leave SPAWNING
    // before the progress figures below mean anything.
    burn_disc_write(burn.options, burn.disc);
    bool cancelled = false;
    burn_progress state{};
    while (burn_drive_get_status(drive.handle(), nullptr) == BURN_DRIVE_SPAWNING) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (burn_drive_get_status(drive.handle(), &state) != BURN_DRIVE_IDLE) {
        // A negative sector number is shown as 0, since the count is unsigned.
        outcome.sectorsWritten = static_cast<uint32_t>(std::max(0, state.sector));
        if (progress) progress->setProgressCurrent(outcome.sectorsWritten);
        // The cancel is sent once, but polling goes on: the drive must become idle before the
        // libburn objects and the source are freed.
        if (!cancelled && shouldCancel(progress)) {
            burn_drive_cancel(drive.handle());
            cancelled = true;
            if (progress) progress->setActionName(strings.format(TMJMessage::burnCancelling, drive.device()));
        }
        std::this_thread::sleep_for(pollInterval);
    }
    const bool wroteWell = burn_drive_wrote_well(drive.handle()) == 1;
    const std::string problem = TMJBurnLibrary::takeProblemText();
    // The order decides what is reported. A cancelled burn usually did not write well either, so
    // cancelling comes first; then the source's own failure, which explains a bad write better
    // than libburn's text. A cancel sent just before the end is reported as cancelled even if all
    // sectors were written.
    if (cancelled) return TMBShared::returnCancel(error);
    if (TMBErrorRef failure = source.failure()) return failed(failure->localizedDescription());
    if (!wroteWell) return failed(problem.empty() ? strings.text(TMJMessage::burnFailedNoReason) : problem);
    // The last poll may lie up to one interval behind the end, so the full count is set here.
    outcome.sectorsWritten = outcome.sectors;
    if (progress) progress->setProgressCurrent(outcome.sectors);
    return true;
}

bool TMJDiscBurn::burnVolume(TMJModel& model, TMBVirtualUDFVolume& volume, TMJBurnDrive& drive, const Options& options,
                             TMBProgress* progress, Outcome& outcome, TMBErrorRef* error) {
    TMBRef<TMBDataProducer> producer = volume.dataProducerWithEncryption(false);
    if (!producer) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
    const uint64_t length = producer->dataByteLength();
    outcome.sectors = static_cast<uint32_t>(length / TMJDiscImageWriter::sectorSize);
    // The digest of what the drive was given, taken as the track source reads it in order.
    TMBRef<TMBDigestDataProducer> handed = TMBDigestDataProducer::dataProducerWithDataByteLength(length, producer);
    TMBRef<TMBSourceVolume> sourceVolume = model.sourceVolume();
    TMJSourceLengthCheck lengths(volume, *sourceVolume);
    TMJVolumeLayout layout(volume);
    // The lambdas refer to locals of this function. That holds because writeTrack destroys its
    // source before it returns. For 2048 bytes at offset 4096 the length check covers the files
    // beginning before byte 6144.
    TMJDiscImageWriter::Hooks hooks{
        [&layout](uint64_t offset) { return layout.placeOfByteOffset(offset); },
        [&lengths](uint64_t offset, uint64_t count, TMBErrorRef* failure) { return lengths.verifyFilesBeginningBefore(offset + count, failure); },
        {}};
    const bool written = writeTrack(drive, *handed, hooks, progress, outcome, error);
    TMJBurnVerification::Digest expected{};
    // The digest is asked for only after a successful write, when the track source has read the
    // volume through.
    const bool complete = written && handed->getVolumeDigest(expected);
    // Both releases come before the returns below, so they happen after a failure or a cancel too,
    // and before the lengthy read-back.
    handed->releaseDataProducer();
    sourceVolume->releaseResources();
    if (!written) return false;
    if (!complete) return TMBShared::returnError(error, TMJStrings::table().text(TMJMessage::imageNotPrepared));
    // Success without verification leaves outcome.verified false, so callers must not read that
    // flag as a failed burn.
    if (!options.verify) return true;
    // The default reader keeps a reference to the drive, which is enough because it is used up
    // within this call.
    TMJBurnReadBackProducer::ReadBack readBack =
        options.readBack ? options.readBack(drive)
                         : [&drive](uint64_t offset, void* buffer, uint64_t count, TMBErrorRef* failure) {
                               return drive.readBack(offset, buffer, count, failure);
                           };
    TMBRef<TMJBurnReadBackProducer> readBackBytes = TMJBurnReadBackProducer::producerWithReadBack(length, std::move(readBack));
    outcome.verified = TMJBurnVerification::verifyWrittenBytes(*readBackBytes, expected, drive.device(), progress, error);
    // The digests matched, so the hex of the expected one is also that of the bytes read back.
    if (outcome.verified) outcome.verifiedDigest = TMJBurnVerification::hexDigest(expected);
    return outcome.verified;
}

std::string TMJDiscBurn::leftover(const TMJBurnDrive& drive, const Outcome& outcome) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    const std::optional<TMJBurnMedia> media = drive.media();
    // A pseudo drive is recognised before its medium is looked at. A drive with no known medium
    // gets the write-once wording.
    const TMJMessage::Key what = drive.isPseudoDrive()               ? TMJMessage::burnLeftPseudo
                                 : media && media->rewritable        ? TMJMessage::burnLeftRewritable
                                                                     : TMJMessage::burnLeftWriteOnce;
    return strings.format(TMJMessage::burnCancelledLeft, drive.device(), outcome.sectorsWritten, outcome.sectors, strings.text(what));
}

TMBRef<TMBProgressController> TMJDiscBurn::startBurn(const TMBRef<TMJModel>& model, const TMBRef<TMBVirtualUDFVolume>& volume,
                                                     const std::shared_ptr<TMJBurnDrive>& drive, const Options& options,
                                                     const std::shared_ptr<Outcome>& outcome, const TMBProgressOwner& owner,
                                                     TMBProgress::Completion completion, TMBErrorRef* error) {
    TMBValue context = TMBValue::Dictionary{};
    context.set(TMBValue(TMJDiscImageExport::modelKey), TMBValue(model));
    context.set(TMBValue(TMJDiscImageExport::virtualVolumeKey), TMBValue(volume));
    // The work holds the model, the volume and the drive until it ends.
    auto work = [model, volume, drive, options, outcome](TMBProgress& progress) {
        // A false result always ends in a progress error, with a general message if burnVolume
        // gave none.
        TMBErrorRef failure;
        if (!burnVolume(*model, *volume, *drive, options, &progress, *outcome, &failure))
            progress.setProgressError(failure ? failure : TMBShared::appError(TMJStrings::table().text(TMJMessage::imageNotPrepared)));
    };
    TMBErrorRef startFailure;
    TMBRef<TMBProgressController> group = TMBProgressController::startProgressWithOperation(
        work, TMJStrings::table().format(TMJMessage::burnOperation, drive->device()), owner, context, std::move(completion), true,
        &startFailure);
    // The start error is wrapped in a message of its own; its reason is empty when the controller
    // gave none.
    if (!group && error)
        *error = TMBShared::appError(TMJStrings::table().format(
            TMJMessage::burnNotStarted, startFailure ? startFailure->localizedDescription() : std::string()));
    return group;
}
