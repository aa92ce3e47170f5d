/*
 * Changes a saved job by a list of edits given as words. The words become edits_ while the command
 * line is parsed, so the run starts with edits that could be read, opens the job, applies them in
 * the order given to its one model and writes the file after the last. Nothing is written before
 * that, so an edit that fails leaves the job file alone even when earlier edits already changed
 * the model in memory.
 */
#include "TMJEditCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

#include "TMJJobDocument.h"

CLI::App& TMJEditCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("edit", "change a saved job's navigation, one undoable edit each, and save the job");
    command.add_option("JOB", jobPath_, "the job file (.tamber)")->required();
    command.add_option("EDIT", words_,
                       "command MO:I=HEX, insert MO:I=HEX, delete MO:I, button CLIP:PAGE:BUTTON:I=HEX, "
                       "flags MO:resume=0|1,menucall=0|1,titlesearch=0|1, add-movie-object, remove-movie-object MO, "
                       "repeat PLAYLIST:ITEM=N, menutype CLIP:EPOCH=alwayson|popup")
        ->required()
        ->expected(1, -1);
    command.add_option("-o,--output", outputPath_, "the job file to write instead of JOB; replaced once the new one is complete")
        ->type_name("NEWJOB");
    command.callback([this] {
        std::string problem;
        std::optional<std::vector<TMJJobEdit>> edits = TMJJobEdit::editsWithWords(words_, &problem);
        // Thrown during parsing, so words that make no edit are reported before the job is opened.
        if (!edits) throw CLI::ValidationError(problem);
        edits_ = std::move(*edits);
    });
    return command;
}

int TMJEditCommand::run() {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath_, &error);
    if (!document) {
        err_ << "tamber: edit: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    TMJModel& model = document->mutableModel();
    for (const TMJJobEdit& edit : edits_) {
        std::string undoName, note, problem;
        // Each edit gets its own transaction, which gives it an undo action of its own.
        if (!model.beginTransaction()) {
            err_ << "tamber: edit: " << edit.text() << ": the job cannot be changed now\n";
            return 1;
        }
        const TMJJobEdit::Outcome outcome = edit.applyTo(model, &undoName, &note, &problem);
        if (outcome != TMJJobEdit::Outcome::applied) {
            // Unchanged edits come here as well as refused ones: the open transaction has to be
            // ended before the next round begins another. An unchanged edit is no failure, so the
            // loop goes on to the next.
            model.cancelTransaction();
            if (outcome == TMJJobEdit::Outcome::unchanged) {
                out_ << edit.text() << ": unchanged\n";
                continue;
            }
            err_ << "tamber: edit: " << edit.text() << ": " << problem << "\n";
            return 1;
        }
        model.endTransactionWithUndoAction(undoName);
        out_ << undoName << ": " << edit.text() << (note.empty() ? "" : " (" + note + ")") << "\n";
    }
    const std::string target = outputPath_.empty() ? jobPath_ : outputPath_;
    if (!document->writeToFile(target, &error)) {
        if (error->isCancel()) return reportStopped("edit", target);
        err_ << "tamber: edit: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    out_ << "Wrote " << target << "\n";
    return 0;
}
