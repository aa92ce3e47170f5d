#pragma once
// `tamber job JOB [--json]`: reopens a saved job against its source and verifies the source, then shows
// the job: its source (found, found under a new name), whether the source verified, the content digest,
// the volume identifier and the job's changes. A source that cannot be found or verified still shows the
// job, and the exit status is 1.
#include <string>

#include "TMJCommand.h"

class TMJJobCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 the source verified, 1 the job cannot be read or its source not found or verified.
    int run() override;

private:
    std::string jobPath_;
    bool json_ = false;
};
