#pragma once
// `tamber menu SOURCE --clip N --page P --state normal|selected|activated -o FILE.png [--epoch E]`:
// renders one menu page of a clip's interactive graphics stream with all its buttons in a state.
#include <cstdint>
#include <string>

#include "TMJCommand.h"

class TMJMenuCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 written, 1 the source, stream or page could not be read or the picture not written.
    int run() override;

private:
    std::string sourcePath_;
    uint32_t clip_ = 0;
    uint32_t page_ = 0;
    uint32_t epoch_ = 0;
    std::string stateName_;
    std::string outputPath_;
};
