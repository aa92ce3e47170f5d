#pragma once
// `tamber summary JOB -o SUMMARY.iso`: reopens a saved job against its source and writes its summary
// image (the navigation files, the head of each stream file and the job itself), with a progress line
// on a terminal. An interrupt cancels; the image file is replaced only once it is complete.
#include <string>

#include "TMJCommand.h"

class TMJSummaryCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 written, 1 not written (the reason), 128 + the signal's number when a signal
    // stopped it.
    int run() override;
    bool writesOutput() const override { return true; }

private:
    std::string jobPath_;
    std::string imagePath_;
};
