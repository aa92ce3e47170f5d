#include "TMJInfoCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <ostream>

#include "TMBSourceNameComparison.h"
#include "TMJJobDocument.h"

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
    namespace fs = std::filesystem;
    const bool isJob = fs::is_regular_file(sourcePath_) &&
                       TMBSourceNameComparison::equalIgnoringCase(fs::path(sourcePath_).extension().string(),
                                                                  std::string(".") + TMJJobDocument::fileExtension);
    TMJSourceContent source;
    TMBErrorRef error;
    if (!(isJob ? source.openJob(sourcePath_, &error) : source.open(sourcePath_, &error))) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    const TMJInfoSummary summary = TMJInfoSummary::ofSource(source);
    out_ << (json_ ? summary.json() : summary.text());
    return 0;
}
