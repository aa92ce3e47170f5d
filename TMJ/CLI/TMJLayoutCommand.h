#pragma once
// `tamber layout SOURCE [--json]`: the volume an extraction of the source would write, in sector
// order (start, length, kind and name of every node, the layer break, the postamble) with the
// arrangement's problems, as text or as one JSON object. For a job file (.tamber), the job's arranged
// volume (BACKUP mirrors, AACS groups) with every arrangement and commit problem of the job.
#include <string>

#include "TMJCommand.h"

class TMJLayoutCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 shown (problems of the layout are part of the output), 1 the source could not be read.
    int run() override;

private:
    // A job file: its arranged volume with its groups, and every problem of the job.
    int runForJob();

    std::string sourcePath_;
    bool json_ = false;
};
