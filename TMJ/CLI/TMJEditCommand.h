#pragma once
// `tamber edit JOB EDIT... [-o NEWJOB]`: reopens a saved job against its source, applies each edit as
// one named, undoable change through the job's editors, and saves the job (into NEWJOB when given),
// replacing the file only once the new one is complete. A refused edit saves nothing.
#include <string>
#include <vector>

#include "TMJCommand.h"
#include "TMJJobEdit.h"

class TMJEditCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 every edit applied and the job saved, 1 the job cannot be read or saved or an edit
    // was refused (the job file unchanged).
    int run() override;
    bool writesOutput() const override { return true; }

private:
    std::string jobPath_;
    std::vector<std::string> words_;
    std::string outputPath_;
    std::vector<TMJJobEdit> edits_;
};
