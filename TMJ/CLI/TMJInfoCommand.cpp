/*
 * Opens a disc source or a job file, collects a summary of its content and prints it as text or
 * JSON. Both forms come from the same summary object, and nothing is printed to the output when
 * the source cannot be opened.
 */
#include "TMJInfoCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMJInfoSummary.h"
#include "TMJSourceContent.h"

CLI::App& TMJInfoCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("info", "show the index and the movie objects of a BDMV source");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself, a disc image or a job file (.tamber)")
        ->required();
    command.add_flag("--json", json_, "print one JSON object instead of text");
    return command;
}

int TMJInfoCommand::run() {
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.openSourceOrJob(sourcePath_, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    const TMJInfoSummary summary = TMJInfoSummary::ofSource(source);
    out_ << (json_ ? summary.json() : summary.text());
    return 0;
}
