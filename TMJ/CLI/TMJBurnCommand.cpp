/*
 * Takes a saved job through a series of checks and, if they pass, onto a disc. The job is opened
 * and its volume laid out first; then the drive is grabbed and its medium compared with the job.
 * The burn starts only after the plan is printed and, unless waived, the question is answered. It
 * runs under an operation runner, whose result decides between a cancellation, a failure and a
 * success line.
 */
#include "TMJBurnCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMBFormat.h"
#include "TMBProgressResult.h"
#include "TMJBurnDrive.h"
#include "TMJBurnMediaCheck.h"
#include "TMJConfirmation.h"
#include "TMJDiscBurn.h"
#include "TMJDiscImageExport.h"
#include "TMJJobDocument.h"
#include "TMJOperationRunner.h"
#include "TMJOutputGuard.h"
#include "TMJStrings.h"
#include "TMJTerminationSignals.h"
#include "TMJVolumeLayout.h"

CLI::App& TMJBurnCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("burn", "burn the disc image of a saved job onto a BD or DVD recordable medium");
    command.add_option("JOB", jobPath_, "the job file (.tamber)")->required();
    command.add_option("--drive", device_, "the drive (\"/dev/sr0\") or a pseudo-drive on a file (\"stdio:PATH\")")
        ->type_name("DEVICE")
        ->required();
    command.add_flag("--yes", yes_, "burn without asking");
    command.add_flag("--no-verify", noVerify_, "do not read the written sectors back to compare them");
    return command;
}

// Flattens the text so that an error stays on one line, and returns 1 so that callers can write
// "return fail(...)".
int TMJBurnCommand::fail(const std::string& text) const {
    err_ << "tamber: burn: " << TMJModel::singleLineText(text) << "\n";
    return 1;
}

int TMJBurnCommand::run() {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath_, &error);
    if (!document) return fail(error ? error->localizedDescription() : strings.text(TMJMessage::imageNotPrepared));
    TMBRef<TMJModel> model(&document->mutableModel());
    const std::string pseudoPath = TMJBurnDrive::pseudoPathOfDevice(device_);
    // A pseudo-drive writes to a file, so its path is checked against the job file and the source
    // volume, which the burn still needs. An empty pseudoPath skips the check.
    if (!pseudoPath.empty() && !TMJOutputGuard::verifyOutputApart(pseudoPath, {jobPath_, model->volumePath()}, &error))
        return fail(error->localizedDescription());
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExport::exportVolumeWithModel(*model, &error);
    // The verdict is taken before a null volume is reported, so that a refused job gets its list
    // of problems and not just the export's error.
    const TMJDiscImageExport::Verdict verdict = TMJDiscImageExport::verifyExport(*model);
    if (verdict == TMJDiscImageExport::Verdict::refuse) {
        fail(strings.text(TMJMessage::burnRefusedDisasters));
        listProblems(model->reportableErrors());
        return 1;
    }
    if (!volume) return fail(error ? error->localizedDescription() : strings.text(TMJMessage::imageNotPrepared));
    listProblems(model->reportableErrors());

    std::shared_ptr<TMJBurnDrive> drive(TMJBurnDrive::grab(device_, &error));
    if (!drive) return fail(error->localizedDescription());
    // Refused before the burn, because verification afterwards would need a drive that can read
    // back; --no-verify lifts the condition.
    if (!noVerify_ && !drive->canReadBack()) return fail(strings.format(TMJMessage::burnDriveNotReadable, device_));
    const TMJBurnMediaCheck::Job job = TMJBurnMediaCheck::jobWithVolume(*model, *volume);
    const std::optional<TMJBurnMedia> media = drive->media();
    const TMJBurnMediaCheck::Result check = TMJBurnMediaCheck::checkMedia(job, media, device_);
    if (check.verdict == TMJBurnMediaCheck::Verdict::refuse) return fail(check.reason);
    // Dereferences media, so it must stay after the refusal above. The flush puts the plan out
    // before the warning and the question, which go to the other stream.
    out_ << TMJBurnMediaCheck::plan(job, *media, device_, !noVerify_) << "\n" << std::flush;
    if (check.verdict == TMJBurnMediaCheck::Verdict::ask) err_ << "tamber: burn: warning: " << check.reason << "\n";
    // Doubt about the medium or about the job's errors only changes the question's wording; --yes
    // skips either question, but the warning is still printed.
    const bool doubtful = check.verdict == TMJBurnMediaCheck::Verdict::ask || verdict == TMJDiscImageExport::Verdict::askAboutErrors;
    if (!yes_ && !TMJConfirmation::ask(doubtful ? "Burn anyway?" : "Burn?", in_, err_)) {
        // A signal during the question ends the command without the "nothing was burned" line;
        // TMJCommandLine::runCommand then replaces the 1 with the signal's status.
        if (TMJTerminationSignals::stopRequested()) return 1;
        return fail("nothing was burned");
    }

    TMJDiscBurn::Options options;
    options.verify = !noVerify_;
    // Shared with the burn, which records its results here; they are read below for the success
    // line or for what a cancelled burn left.
    auto outcome = std::make_shared<TMJDiscBurn::Outcome>();
    const TMJOperationRunner::Outcome ran = TMJOperationRunner::run([&](TMBProgress::Completion completion, TMBErrorRef* error) {
        return TMJDiscBurn::startBurn(
            model, volume, drive, options, outcome, TMBProgressOwner::forDocument(document.get()),
            std::move(completion), error);
    });
    const TMBErrorRef& failure = ran.failure;
    // Tested before the failure, so that a cancelled burn that also carries an error is reported
    // as cancelled.
    if (ran.stopped) {
        // When no signal was recorded, SIGINT stands in, which gives 128 + 2 = 130.
        const int signal = TMJTerminationSignals::received() ? TMJTerminationSignals::received() : SIGINT;
        err_ << "tamber: burn: cancelled by " << TMJTerminationSignals::signalName(signal) << "; "
             << TMJDiscBurn::leftover(*drive, *outcome) << "\n";
        return TMJTerminationSignals::exitStatus(signal);
    }
    if (failure) return fail(failure->localizedDescription());
    // Chosen by what the burn recorded, not by the --no-verify flag.
    if (outcome->verified)
        out_ << TMBFormat("Burned %lu sectors to \"%@\" and read them back: SHA-1 %@\n", outcome->sectors, device_, outcome->verifiedDigest);
    else
        out_ << TMBFormat("Burned %lu sectors to \"%@\" (not verified)\n", outcome->sectors, device_);
    return 0;
}
