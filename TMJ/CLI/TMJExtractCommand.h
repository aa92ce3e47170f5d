#pragma once
// `tamber extract SOURCE -o IMAGE.iso`: writes a UDF 2.50 image of a BDMV source with a progress line
// on a terminal. An interrupt cancels; the image file is replaced only once it is complete.
#include <string>

#include "TMJCommand.h"

class TMJExtractCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 written, 1 not written (the reason on one line), 128 + the signal's number when a signal stopped it (130 for an interrupt).
    int run() override;
    bool writesOutput() const override { return true; }

private:
    std::string sourcePath_;
    std::string imagePath_;
};
