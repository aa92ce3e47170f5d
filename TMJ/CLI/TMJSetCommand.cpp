/*
 * Applies authoring settings from the command line to a saved job. declare binds each entry of
 * options_ to a command-line option, settings collects the entries that received a value, and run
 * applies them in table order to the job's model, each in its own transaction, before it writes
 * the document once. Because the write comes last, a refused setting leaves the changes made
 * before it in memory only.
 */
#include "TMJSetCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "TMJJobDocument.h"

namespace {
// What the help shows for an option, together with the values its check accepts.
struct OptionText {
    const char* typeName;
    const char* description;
    std::vector<std::string> values;  // empty: any text
};

OptionText optionText(TMJJobSetting::Kind kind) {
    using Kind = TMJJobSetting::Kind;
    switch (kind) {
    case Kind::media: return {"bd|dvd", "the media: BD, or DVD (AVCHD on DVD)", {"bd", "dvd"}};
    case Kind::diameter: return {"12|8", "the media size in cm (DVD media only)", {"12", "8"}};
    case Kind::layers: return {"1|2", "the number of layers", {"1", "2"}};
    case Kind::format: return {"replication|burning", "replication (with AACS files) or burning (without)", {"replication", "burning"}};
    case Kind::avchd: return {"on|off", "AVCHD file names on the disc", {"on", "off"}};
    case Kind::lockOffsets: return {"on|off", "keep the files of an image source on their original sectors", {"on", "off"}};
    case Kind::volumeIdentifier: return {"ID", "the volume identifier: letters, digits, spaces and underscores", {}};
    case Kind::isan: return {"ISAN", "the ISAN of the content (empty: none)", {}};
    case Kind::author: return {"NAME", "the author", {}};
    case Kind::studio: return {"NAME", "the authoring studio", {}};
    case Kind::managedCopyURI: return {"URI", "the managed copy server address (empty: none)", {}};
    }
    // Not reached for the kinds listed above; it gives the function a result for any other value.
    return {"", "", {}};
}
}  // namespace

CLI::App& TMJSetCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("set", "change a saved job's authoring settings, one undoable change each, and save the job");
    command.add_option("JOB", jobPath_, "the job file (.tamber)")->required();
    // Entries are taken by reference because the parser stores into option.value after declare has
    // returned, so options_ must not be resized in between.
    for (Option& option : options_) {
        const OptionText text = optionText(option.kind);
        CLI::Option* declared = command.add_option(option.name, option.value, text.description)->type_name(text.typeName);
        // A closed list is checked during parsing, so run does not see a value outside it; free
        // text is left for applyTo to judge.
        if (!text.values.empty()) declared->check(oneOf(text.values));
    }
    command.add_option("-o,--output", outputPath_, "the job file to write instead of JOB; replaced once the new one is complete")
        ->type_name("NEWJOB");
    return command;
}

std::vector<TMJJobSetting> TMJSetCommand::settings() const {
    std::vector<TMJJobSetting> settings;
    for (const Option& option : options_)
        if (option.value) settings.emplace_back(option.kind, option.name, *option.value);
    return settings;
}

int TMJSetCommand::run() {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath_, &error);
    if (!document) {
        err_ << "tamber: set: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    TMJModel& model = document->mutableModel();
    for (const TMJJobSetting& setting : settings()) {
        std::string undoName, problem;
        // authoringInfo is tested first, so no transaction is left open when it is missing.
        if (!model.authoringInfo() || !model.beginTransaction()) {
            err_ << "tamber: set: " << setting.text() << ": the job cannot be changed now\n";
            return 1;
        }
        const TMJJobSetting::Outcome outcome = setting.applyTo(model, &undoName, &problem);
        if (outcome != TMJJobSetting::Outcome::applied) {
            // Both remaining outcomes roll back. An unchanged setting is no failure and the loop
            // goes on, while a refused one ends the run before the job is written.
            model.cancelTransaction();
            if (outcome == TMJJobSetting::Outcome::unchanged) {
                out_ << setting.text() << ": unchanged\n";
                continue;
            }
            err_ << "tamber: set: " << setting.text() << ": " << problem << "\n";
            return 1;
        }
        model.endTransactionWithUndoAction(undoName);
        out_ << undoName << ": " << setting.text() << "\n";
    }
    // Without -o the job file itself is the target, and it is written even when every setting was
    // unchanged.
    const std::string target = outputPath_.empty() ? jobPath_ : outputPath_;
    if (!document->writeToFile(target, &error)) {
        err_ << "tamber: set: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    out_ << "Wrote " << target << "\n";
    return 0;
}
