#pragma once
// `tamber import SOURCE -o JOB.tamber`: imports a BDMV source (a folder or a disc image) as a job and
// saves it, with a progress line on a terminal. An interrupt cancels; the job file is replaced only once
// the new one is complete.
#include <string>

#include "TMJCommand.h"

class TMJImportCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 saved, 1 not saved (the reason on one line), 128 + the signal's number when a signal stopped it (130 for an interrupt).
    int run() override;
    bool writesOutput() const override { return true; }

private:
    std::string sourcePath_;
    std::string jobPath_;
};
