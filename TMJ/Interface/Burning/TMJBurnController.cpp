/*
 * Takes a burn or an erase through its checks and the user's consent, then starts it in the
 * background. The drive is chosen and grabbed, the medium is judged, and only an agreed plan leads
 * to the start. Failures on the way go through present, whose constant false doubles as the
 * caller's return value. The completion is handed on with the started work and receives its last
 * error.
 */
#include "TMJBurnController.h"

#include <memory>

#include "TMBProgressResult.h"
#include "TMJBurnDriveList.h"
#include "TMJBurnMediaCheck.h"
#include "TMJDiscBurn.h"
#include "TMJDiscErase.h"
#include "TMJDocument.h"
#include "TMJOutputGuard.h"
#include "TMJStrings.h"

bool TMJBurnController::present(const TMBErrorRef& error) {
    // A cancellation is the user's own choice and stays silent; a null error gets the general text
    // instead.
    if (error && error->isCancel()) return false;
    return present(error ? error->localizedDescription() : TMJStrings::table().text(TMJMessage::imageNotPrepared));
}

bool TMJBurnController::present(const std::string& text) {
    prompts_.presentError(QString::fromStdString(text));
    return false;
}

std::optional<std::string> TMJBurnController::chooseDrive(const QString& title) {
    std::vector<TMJBurnDrive::Description> drives;
    TMBErrorRef error;
    if (!TMJBurnDriveList::listDrives(drives, &error)) {
        present(error);
        return std::nullopt;
    }
    return prompts_.chooseDrive(title, drives);
}

bool TMJBurnController::burnDocument(TMJDocument& document, Completion completion) {
    const std::optional<std::string> device = chooseDrive("Burn");
    // Without a device the && stops here, and the completion is neither moved nor called.
    return device && burnDocumentToDevice(document, *device, std::move(completion));
}

bool TMJBurnController::burnDocumentToDevice(TMJDocument& document, const std::string& device, Completion completion) {
    TMBErrorRef error;
    const std::string pseudoPath = TMJBurnDrive::pseudoPathOfDevice(device);
    // The comparison with the paths the document reads needs a path, so a device without a pseudo
    // path skips it.
    if (!pseudoPath.empty() && !TMJOutputGuard::verifyOutputApart(pseudoPath, document.readPaths(), &error)) return present(error);
    TMBRef<TMBVirtualUDFVolume> volume = document.outputVolume(
        [this](TMJDiscImageExport::Verdict verdict) { return prompts_.confirmExport(verdict); }, TMJMessage::burnRefusedDisasters, &error);
    // The volume is made before the drive is grabbed, so a job that cannot be output never takes
    // the drive.
    if (!volume) return present(error);
    std::shared_ptr<TMJBurnDrive> drive(TMJBurnDrive::grab(device, &error));
    if (!drive) return present(error);
    if (!drive->canReadBack()) return present(TMJStrings::table().format(TMJMessage::burnDriveNotVerifiable, device));

    TMBRef<TMJModel> model(&document.mutableModel());
    const TMJBurnMediaCheck::Job job = TMJBurnMediaCheck::jobWithVolume(*model, *volume);
    const std::optional<TMJBurnMedia> media = drive->media();
    const TMJBurnMediaCheck::Result check = TMJBurnMediaCheck::checkMedia(job, media, device);
    if (check.verdict == TMJBurnMediaCheck::Verdict::refuse) return present(check.reason);
    const QString doubt = check.verdict == TMJBurnMediaCheck::Verdict::ask ? QString::fromStdString(check.reason) : QString();
    // media is dereferenced without a test of its own, so a missing medium has to end in the
    // refusal above.
    if (!prompts_.confirmBurn(QString::fromStdString(TMJBurnMediaCheck::plan(job, *media, device, true)), doubt)) return false;

    // Shared by the operation and finish, which reads the sector count from it once the work has
    // ended.
    auto outcome = std::make_shared<TMJDiscBurn::Outcome>();
    // A stopped burn leaves part of a volume on the medium: the user learns what is left there.
    auto finish = [this, drive, outcome, completion = std::move(completion)](const TMBProgressResult& result) {
        // The captured drive stays alive for the leftover text. this is captured too, so the
        // controller has to outlive the burn.
        const TMBErrorRef failure = result.lastError();
        // A burn stopped before its first sector was written has no leftover to report.
        if (failure && failure->isCancel() && outcome->sectorsWritten > 0) present(TMJDiscBurn::leftover(*drive, *outcome));
        completion(failure);
    };
    if (!TMJDiscBurn::startBurn(model, volume, drive, TMJDiscBurn::Options{}, outcome, document.progressOwner(), std::move(finish), &error))
        return present(error);
    return true;
}

bool TMJBurnController::eraseDisc(Completion completion) {
    const std::optional<std::string> device = chooseDrive("Erase Rewritable Disc");
    return device && eraseDiscInDevice(*device, std::move(completion));
}

bool TMJBurnController::eraseDiscInDevice(const std::string& device, Completion completion) {
    TMBErrorRef error;
    std::shared_ptr<TMJBurnDrive> drive(TMJBurnDrive::grab(device, &error));
    if (!drive) return present(error);
    if (!TMJDiscErase::verifyErasable(*drive, &error)) return present(error);
    if (!prompts_.confirmErase(QString::fromStdString(TMJStrings::table().format(TMJMessage::erasePlan, device, drive->media()->profile))))
        return false;
    auto finish = [completion = std::move(completion)](const TMBProgressResult& result) { completion(result.lastError()); };
    if (!TMJDiscErase::startErase(drive, TMBProgressOwner::none(), std::move(finish), &error)) return present(error);
    return true;
}
