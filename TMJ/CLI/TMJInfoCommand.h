#pragma once
// `tamber info SOURCE [--json]`: the index (version, first play, top menu, titles) and every movie
// object with its flags and numbered command lines in words, the playlists, clips and menus, as text
// or as one JSON object. Of a job file (.tamber), what the job holds.
#include <string>

#include "TMJCommand.h"

class TMJInfoCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 done, 1 the source could not be read.
    int run() override;

private:
    std::string sourcePath_;
    bool json_ = false;
};
