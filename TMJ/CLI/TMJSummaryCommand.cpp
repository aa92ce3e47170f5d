/*
 * Writes the summary image of a saved job. run checks the image path, reopens the job, makes sure
 * that the output stays apart from what it reads, and then has the operation runner carry the
 * extraction to its outcome, which decides the exit status.
 */
#include "TMJSummaryCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMBProgressResult.h"
#include "TMJDiscImageWriter.h"
#include "TMJJobDocument.h"
#include "TMJOperationRunner.h"
#include "TMJOutputGuard.h"
#include "TMJSummaryImageExtraction.h"

CLI::App& TMJSummaryCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand(
        "summary", "write the summary image (.iso) of a saved job: its navigation, the first 6144 bytes of each stream and the job");
    command.add_option("JOB", jobPath_, "the job file (.tamber)")->required();
    command.add_option("-o,--output", imagePath_, "the image file to write; an existing one is replaced once the new one is complete")
        ->type_name("SUMMARY.iso")
        ->required();
    return command;
}

int TMJSummaryCommand::run() {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document;
    // Checking the image path first spares reopening the job when the path is refused. document
    // then stays null, and the next condition stops before dereferencing it.
    if (TMJDiscImageWriter::verifyImageFilePath(imagePath_, &error)) document = TMJJobDocument::documentWithFile(jobPath_, &error);
    if (!document || !TMJOutputGuard::verifyOutputApart(imagePath_, {jobPath_, document->mutableModel().volumePath()}, &error)) {
        err_ << "tamber: summary: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    // The lambda's error parameter hides the outer one; a failure of the operation is read from
    // outcome.failure instead.
    const TMJOperationRunner::Outcome outcome = TMJOperationRunner::run([&](TMBProgress::Completion completion, TMBErrorRef* error) {
        return TMJSummaryImageExtraction::startExtraction(
            TMBRef<TMJModel>(&document->mutableModel()), imagePath_, TMBProgressOwner::forDocument(document.get()),
            std::move(completion), error);
    });
    const TMBErrorRef& failure = outcome.failure;
    // Tested before failure, so a stop that also carries an error is still reported as a stop.
    if (outcome.stopped) return reportStopped("summary", imagePath_);
    if (failure) {
        err_ << "tamber: summary: " << TMJModel::singleLineText(failure->localizedDescription()) << "\n";
        return 1;
    }
    out_ << "Wrote " << imagePath_ << "\n";
    return 0;
}
