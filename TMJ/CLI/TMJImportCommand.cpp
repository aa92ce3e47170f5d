/*
 * Turns a BDMV source into a saved job. The output path is checked first, then the import runs
 * under the operation runner and hands its model or its error to a completion, and last a document
 * is made around the model and written. The variable failure is shared by all these steps and
 * holds the error of whichever one failed.
 */
#include "TMJImportCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMJJobDocument.h"
#include "TMJJobImport.h"
#include "TMJOperationRunner.h"
#include "TMJOutputGuard.h"
#include "TMJTemporaryFile.h"

namespace {
// The error's text and its recovery suggestion, on one line.
std::string lineOfError(const TMBError& error) {
    std::string text = TMJModel::singleLineText(error.localizedDescription());
    const std::string suggestion = error.recoverySuggestion();
    return suggestion.empty() ? text : text + " " + TMJModel::singleLineText(suggestion);
}
}  // namespace

CLI::App& TMJImportCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("import", "import a BDMV source as a job and save the job");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself or a disc image")->required();
    command.add_option("-o,--output", jobPath_, "the job file to write; an existing one is replaced once the new one is complete")
        ->type_name("JOB.tamber")
        ->required();
    return command;
}

int TMJImportCommand::run() {
    TMBErrorRef failure;
    // Both checks come before the import, so a target that cannot be written, or that would
    // overwrite what is read from the source, costs no import work.
    if (!TMJTemporaryFile::verifyTargetPath(jobPath_, TMJTemporaryFile::Contents::document, &failure) ||
        !TMJOutputGuard::verifyOutputApart(jobPath_, TMJOutputGuard::readPathsOfDiscSource(sourcePath_), &failure)) {
        err_ << "tamber: import: " << lineOfError(*failure) << "\n";
        return 1;
    }
    bool done = false;
    bool withdrawn = false;
    TMBRef<TMJModel> model;
    {
        TMJOperationRunner runner;
        TMBRef<TMBProgressController> group = TMJJobImport::startImport(
            sourcePath_,
            [&](TMBRef<TMJModel> imported, TMBErrorRef error) {
                model = std::move(imported);
                failure = std::move(error);
                done = true;
            },
            &failure);
        if (group) withdrawn = runner.runUntilDone(*group, done);
    }
    // A stop request that came too late to prevent the model does not discard it: withdrawn counts
    // only without a model, and otherwise the job is still saved. A cancel error means stopped in
    // either case.
    if ((failure && failure->isCancel()) || (withdrawn && !model)) return reportStopped("import", jobPath_);
    std::unique_ptr<TMJJobDocument> document = model ? TMJJobDocument::documentWithModel(model, &failure) : nullptr;
    // A document that could not be made and one that could not be written share this branch, as
    // both calls store their reason in failure.
    if (!document || !document->writeToFile(jobPath_, &failure)) {
        if (failure && failure->isCancel()) return reportStopped("import", jobPath_);
        err_ << "tamber: import: " << lineOfError(*failure) << "\n";
        return 1;
    }
    out_ << "Wrote " << jobPath_ << "\n";
    return 0;
}
