/*
 * Writes a disc image straight from a BDMV source, with no job in between. The runner starts the
 * extraction and returns its outcome once it has ended; warnings gathered on the way are printed
 * first, then the outcome is reported as stopped, failed or written.
 */
#include "TMJExtractCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <vector>

#include "TMBProgressResult.h"
#include "TMJDiscImageExtraction.h"
#include "TMJOperationRunner.h"

CLI::App& TMJExtractCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("extract", "write a UDF 2.50 disc image (.iso) of a BDMV source");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself or a disc image")->required();
    command.add_option("-o,--output", imagePath_, "the image file to write; an existing one is replaced once the new one is complete")
        ->type_name("IMAGE.iso")
        ->required();
    return command;
}

int TMJExtractCommand::run() {
    // Shared because the extraction is handed the same list to fill that is read here after the
    // run.
    auto warnings = std::make_shared<std::vector<std::string>>();
    const TMJOperationRunner::Outcome outcome = TMJOperationRunner::run([&](TMBProgress::Completion completion, TMBErrorRef* error) {
        return TMJDiscImageExtraction::startExtraction(
            sourcePath_, imagePath_,
            std::move(completion), error, warnings);
    });
    // The warnings are printed before the outcome is tested, so a stopped or failed extraction
    // shows them too.
    const TMBErrorRef& failure = outcome.failure;
    // Work withdrawn before it started ends without an error, and without an image.
    for (const std::string& warning : *warnings) err_ << "tamber: extract: warning: " << warning << "\n";
    if (outcome.stopped) return reportStopped("extract", imagePath_);
    if (failure) {
        err_ << "tamber: extract: " << failure->localizedDescription() << "\n";
        return 1;
    }
    out_ << "Wrote " << imagePath_ << "\n";
    return 0;
}
