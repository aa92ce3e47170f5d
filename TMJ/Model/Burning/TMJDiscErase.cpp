/*
 * Checks a medium and blanks it through libburn. The erase call is asynchronous, so eraseMedium
 * waits for the drive to become idle and then asks the drive what came of it. startErase runs that
 * wait in the background and does not call verifyErasable, so checking first is up to the caller.
 */
#include "TMJDiscErase.h"

#include <libburn/libburn.h>

#include <chrono>
#include <thread>

#include "TMBShared.h"
#include "TMJBurnDrive.h"
#include "TMJBurnLibrary.h"
#include "TMJStrings.h"

// libburn declares its C interface in the namespace burn.
using namespace burn;

bool TMJDiscErase::verifyErasable(const TMJBurnDrive& drive, TMBErrorRef* error) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    const std::optional<TMJBurnMedia> media = drive.media();
    // Tested first because the messages below need the medium's profile.
    if (!media) return TMBShared::returnError(error, strings.format(TMJMessage::burnNoMedium, drive.device()));
    if (burn_disc_erasable(drive.handle()) == 0)
        return TMBShared::returnError(error, strings.format(TMJMessage::eraseNotErasable, drive.device(), media->profile));
    // Comes after the erasable test, so a blank medium that cannot be erased gets the "not
    // erasable" message.
    if (media->blank) return TMBShared::returnError(error, strings.format(TMJMessage::eraseBlankAlready, drive.device(), media->profile));
    return true;
}

bool TMJDiscErase::eraseMedium(TMJBurnDrive& drive, TMBProgress* progress, TMBErrorRef* error) {
    if (progress) {
        // The waiting loops below do not look for a cancel, and they take no position from the
        // drive, so the progress is indeterminate.
        progress->setProgressIsCancellable(false);
        progress->setProgressIsIndeterminate(true);
        progress->setActionName(TMJStrings::table().format(TMJMessage::eraseErasing, drive.device()));
    }
    TMJBurnLibrary::takeProblemText();
    // The 1 asks for a fast blanking rather than a full one.
    burn_disc_erase(drive.handle(), 1);
    while (burn_drive_get_status(drive.handle(), nullptr) == BURN_DRIVE_SPAWNING) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (burn_drive_get_status(drive.handle(), nullptr) != BURN_DRIVE_IDLE) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string problem = TMJBurnLibrary::takeProblemText();
    // Both must hold: the drive reports a good end and the medium now reads as blank. Otherwise
    // libburn's problem text is the reason, or a general one if it is empty.
    if (burn_drive_wrote_well(drive.handle()) == 1 && burn_disc_get_status(drive.handle()) == BURN_DISC_BLANK) return true;
    return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::eraseFailed, drive.device(),
                                                                    problem.empty() ? TMJStrings::table().text(TMJMessage::burnFailedNoReason) : problem));
}

TMBRef<TMBProgressController> TMJDiscErase::startErase(const std::shared_ptr<TMJBurnDrive>& drive, const TMBProgressOwner& owner,
                                                       TMBProgress::Completion completion, TMBErrorRef* error) {
    // The shared pointer is copied into the work, which keeps the drive alive after the caller
    // lets go.
    auto work = [drive](TMBProgress& progress) {
        TMBErrorRef failure;
        if (!eraseMedium(*drive, &progress, &failure)) progress.setProgressError(failure);
    };
    TMBErrorRef startFailure;
    TMBRef<TMBProgressController> group = TMBProgressController::startProgressWithOperation(
        work, TMJStrings::table().format(TMJMessage::eraseOperation, drive->device()), owner, TMBValue::Dictionary{},
        std::move(completion), true, &startFailure);
    if (!group && error) *error = startFailure;
    return group;
}
