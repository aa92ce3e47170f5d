#pragma once
// `tamber ls SOURCE [--json]`: the tree of a source (a UDF image or disc, or a folder) with each
// file's size, first sector and extent count, as aligned text or as one JSON object.
#include <string>

#include "TMJCommand.h"

class TMJLsCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 done, 1 the source could not be opened.
    int run() override;

private:
    std::string sourcePath_;
    bool json_ = false;
};
