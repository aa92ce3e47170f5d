/*
 * Prints the sector layout of a disc source or of a job file without saving anything. run hands
 * job files to runForJob, which has the job's volume rearranged by a transaction; for other
 * sources it builds a model, lays out the volume an extraction would write and cancels the model's
 * transaction. Both paths copy what they show into a TMJLayoutSummary, print it to out_ and
 * release the source volume's resources. Failures go to err_ with status 1.
 */
#include "TMJLayoutCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <ostream>

#include "TMJDiscImageExtraction.h"
#include "TMJJobDocument.h"
#include "TMJLayoutSummary.h"
#include "TMJModel.h"

CLI::App& TMJLayoutCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("layout", "show the sector layout an extracted image of the source has, or a job's");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself, a disc image or a job file (.tamber)")
        ->required();
    command.add_flag("--json", json_, "print one JSON object instead of text");
    return command;
}

int TMJLayoutCommand::runForJob() {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(sourcePath_, &error);
    if (!document) {
        err_ << "tamber: layout: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    TMBRef<TMJModel> model = document->immutableModel();
    TMBRef<TMJAuthoringInfo> info = model->authoringInfo();
    // The transaction is tried last, so a job without information or volume returns here with none
    // opened.
    if (!info || !info->virtualVolume() || !document->mutableModel().beginTransaction()) {
        err_ << "tamber: layout: \"" << sourcePath_ << "\" has no arranged volume\n";
        return 1;
    }
    // The checks every change runs, so that their problems are listed too (nothing is saved).
    document->mutableModel().authoringInfo()->rearrangeVirtualVolumeAtCommit();
    // The rearrangement is due at commit, so the transaction has to end before the summary below
    // reads the volume and the reportable errors.
    document->mutableModel().endTransactionWithUndoAction("");
    TMJLayoutSummary summary{info->volumeIdentifier(), TMJVolumeLayout(*info->virtualVolume(), model->reportableErrors()), true};
    out_ << (json_ ? summary.json() : summary.text());
    model->sourceVolume()->releaseResources();
    return 0;
}

int TMJLayoutCommand::run() {
    if (TMJJobDocument::isJobFilePath(sourcePath_)) return runForJob();
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(sourcePath_, nullptr, &error);
    if (!model) {
        // The error may be unset even though no model came back, hence the fallback text.
        err_ << "tamber: layout: " << (error ? error->localizedDescription() : "the source cannot be read") << "\n";
        return 1;
    }
    const std::string volumeIdentifier = model->sourceName();
    // Held in its own reference because it is still needed after the transaction is cancelled, to
    // release its resources.
    TMBRef<TMBSourceVolume> sourceVolume = model->sourceVolume();
    std::vector<std::string> warnings;
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, volumeIdentifier, &warnings);
    std::optional<TMJLayoutSummary> summary;
    // The summary is filled before the cancel, while the volume is still as arranged. Its absence
    // is only remembered here, so that a source with no files also passes through the cancel and
    // the release before the error is printed.
    if (volume) summary.emplace(TMJLayoutSummary{volumeIdentifier, TMJVolumeLayout(*volume), false, warnings});
    // Nothing of the model is kept: the layout was only looked at.
    model->cancelTransaction();
    sourceVolume->releaseResources();
    if (!summary) {
        err_ << "tamber: layout: \"" << sourcePath_ << "\" has no files to lay out\n";
        return 1;
    }
    out_ << (json_ ? summary->json() : summary->text());
    return 0;
}
