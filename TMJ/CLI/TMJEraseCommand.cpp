/*
 * Blanks a rewritable medium after checking it and asking the user. The drive is grabbed first and
 * held for the whole run, its medium is verified, the plan is printed, and the erase starts once
 * the user agrees or --yes was given. The erase ends by calling a completion that sets failure and
 * done, and the runner keeps going until done is set.
 */
#include "TMJEraseCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMBProgressResult.h"
#include "TMJBurnDrive.h"
#include "TMJConfirmation.h"
#include "TMJDiscErase.h"
#include "TMJModel.h"
#include "TMJOperationRunner.h"
#include "TMJStrings.h"

CLI::App& TMJEraseCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("erase", "erase a rewritable medium (DVD-RW) so that it can be burned again");
    command.add_option("--drive", device_, "the drive (\"/dev/sr0\")")->type_name("DEVICE")->required();
    command.add_flag("--yes", yes_, "erase without asking");
    return command;
}

int TMJEraseCommand::fail(const std::string& text) const {
    err_ << "tamber: erase: " << TMJModel::singleLineText(text) << "\n";
    return 1;
}

int TMJEraseCommand::run() {
    TMBErrorRef error;
    std::shared_ptr<TMJBurnDrive> drive(TMJBurnDrive::grab(device_, &error));
    if (!drive) return fail(error->localizedDescription());
    if (!TMJDiscErase::verifyErasable(*drive, &error)) return fail(error->localizedDescription());
    // Flushed so that the plan is out before the question, which is asked on the other stream.
    out_ << TMJStrings::table().format(TMJMessage::erasePlan, device_, drive->media()->profile) << "\n" << std::flush;
    if (!yes_ && !TMJConfirmation::ask("Erase?", in_, err_)) return fail("nothing was erased");
    bool done = false;
    TMBErrorRef failure;
    {
        TMJOperationRunner runner;
        TMBRef<TMBProgressController> group = TMJDiscErase::startErase(drive, TMBProgressOwner::none(),
                                                                       [&](const TMBProgressResult& result) {
                                                                           failure = result.lastError();
                                                                           done = true;
                                                                       },
                                                                       &failure);
        // Without a group there is nothing to wait for, and failure is then what startErase itself
        // stored, not what the completion reported.
        if (group) runner.runUntilDone(*group, done);
    }
    if (failure) return fail(failure->localizedDescription());
    out_ << "Erased the medium in \"" << device_ << "\"\n";
    return 0;
}
