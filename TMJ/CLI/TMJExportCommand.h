#pragma once
// `tamber export JOB -o IMAGE.iso [--accept-errors]`: reopens a saved job against its source, lays out
// its output volume and writes the disc image, with a progress line on a terminal. The job's problems
// decide first: a disaster always refuses, an error refuses unless accepted, warnings are listed. An
// interrupt cancels; the image file is replaced only once it is complete.
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMJCommand.h"

class TMJExportCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 written, 1 refused or not written (the reason, then the job's problems), 130
    // interrupted.
    int run() override;
    bool writesOutput() const override { return true; }

private:
    std::string jobPath_;
    std::string imagePath_;
    bool acceptErrors_ = false;
};
