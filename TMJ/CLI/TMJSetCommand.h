#pragma once
// `tamber set JOB [--volume-id ID] [--isan ISAN] [--author NAME] [--studio NAME] [--media bd|dvd]
// [--diameter 12|8] [--layers 1|2] [--format replication|burning] [--avchd on|off]
// [--managed-copy-uri URI] [--lock-offsets on|off] [-o NEWJOB]`: reopens a saved job, makes each
// setting one undoable change of its authoring information (media first, then format and layout, then
// the names) and saves the job (into NEWJOB when given). A refused value saves nothing.
#include <optional>
#include <string>
#include <vector>

#include "TMJCommand.h"
#include "TMJJobSetting.h"

class TMJSetCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 every setting made and the job saved, 1 the job cannot be read or saved or a value
    // was refused (the job file unchanged).
    int run() override;
    bool writesOutput() const override { return true; }

private:
    // The settings given, in the order they are made.
    std::vector<TMJJobSetting> settings() const;

    std::string jobPath_;
    std::string outputPath_;
    struct Option {
        TMJJobSetting::Kind kind;
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Option> options_{{TMJJobSetting::Kind::media, "--media", {}},
                                 {TMJJobSetting::Kind::diameter, "--diameter", {}},
                                 {TMJJobSetting::Kind::layers, "--layers", {}},
                                 {TMJJobSetting::Kind::format, "--format", {}},
                                 {TMJJobSetting::Kind::avchd, "--avchd", {}},
                                 {TMJJobSetting::Kind::lockOffsets, "--lock-offsets", {}},
                                 {TMJJobSetting::Kind::volumeIdentifier, "--volume-id", {}},
                                 {TMJJobSetting::Kind::isan, "--isan", {}},
                                 {TMJJobSetting::Kind::author, "--author", {}},
                                 {TMJJobSetting::Kind::studio, "--studio", {}},
                                 {TMJJobSetting::Kind::managedCopyURI, "--managed-copy-uri", {}}};
};
