/*
 * Lists the files of a source as text or JSON. run checks the kind of source, opens it under a
 * temporary transaction root, ends that transaction, copies the tree into a TMJLsSummary and
 * prints it. Warnings and errors go to err_, so out_ carries only the listing.
 */
#include "TMJLsCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMBSourceFolderVolume.h"
#include "TMBSourceVolumeOpener.h"
#include "TMBTransactionRootObject.h"
#include "TMJLsSummary.h"
#include "TMJModel.h"

CLI::App& TMJLsCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("ls", "list the files of a source with their sizes, sectors and extents");
    command.add_option("SOURCE", sourcePath_, "a disc image (.iso), a disc or image device, or a folder")->required();
    command.add_flag("--json", json_, "print one JSON object instead of text");
    return command;
}

int TMJLsCommand::run() {
    TMBRef<TMBTransactionRootObject> root = TMBTransactionRootObject::createRoot<TMBTransactionRootObject>();
    TMBErrorRef error;
    // The opener runs only if the kind check passes; both report through the same error, which the
    // message below prints.
    TMBRef<TMBSourceVolume> volume = TMJModel::verifySourceKind(sourcePath_, &error)
                                         ? TMBSourceVolumeOpener::sourceVolumeWithPath(sourcePath_, root.get(), &error)
                                         : nullptr;
    // The root's transaction is closed on both paths: cancelled here, ended below once the volume
    // is open.
    if (!volume) {
        root->cancelTransaction();
        err_ << "tamber ls: " << sourcePath_ << ": " << (error ? error->localizedDescription() : "could not be opened") << "\n";
        return 1;
    }
    root->endTransactionWithUndoAction("");
    if (TMBSourceFolderVolume* folder = volume->asMacVolume())
        for (const std::string& warning : folder->leftOutItemWarnings()) err_ << "tamber ls: warning: " << warning << "\n";
    // The summary holds its own copy of what is printed, and it is taken before the volume's
    // resources are released.
    const TMJLsSummary summary = TMJLsSummary::ofVolume(*volume, sourcePath_);
    out_ << (json_ ? summary.json() : summary.text());
    volume->releaseResources();
    return 0;
}
