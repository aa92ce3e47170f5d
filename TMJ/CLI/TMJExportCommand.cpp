/*
 * Writes the disc image of a saved job. The run checks the output path, opens the job, makes sure
 * the image would not overwrite what it is read from, and prepares the output volume. The verdict
 * on the job's problems then decides whether the export may start, and only after that does the
 * runner drive the export to its end. The document stays open throughout, since the export works
 * on its model and reports progress on its behalf.
 */
#include "TMJExportCommand.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "TMBFormat.h"
#include "TMBProgressResult.h"
#include "TMJDiscImageExport.h"
#include "TMJDiscImageWriter.h"
#include "TMJJobDocument.h"
#include "TMJOperationRunner.h"
#include "TMJOutputGuard.h"
#include "TMJStrings.h"
#include "TMJVolumeLayout.h"

CLI::App& TMJExportCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("export", "write the disc image (.iso) of a saved job");
    command.add_option("JOB", jobPath_, "the job file (.tamber)")->required();
    command.add_option("-o,--output", imagePath_, "the image file to write; an existing one is replaced once the new one is complete")
        ->type_name("IMAGE.iso")
        ->required();
    command.add_flag("--accept-errors", acceptErrors_, "export although the job has errors (never with a disaster)");
    return command;
}

int TMJExportCommand::run() {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    TMBErrorRef error;
    // Checked before the job is opened, so a path that cannot be used is reported without reading
    // the job or its source.
    if (!TMJDiscImageWriter::verifyImageFilePath(imagePath_, &error)) {
        err_ << "tamber: export: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath_, &error);
    TMBRef<TMJModel> model = document ? TMBRef<TMJModel>(&document->mutableModel()) : nullptr;
    // Clearing model sends this failure to the same error branch below as a job that could not be
    // opened.
    if (model && !TMJOutputGuard::verifyOutputApart(imagePath_, {jobPath_, model->volumePath()}, &error)) model = nullptr;
    TMBRef<TMBVirtualUDFVolume> volume = model ? TMJDiscImageExport::exportVolumeWithModel(*model, &error) : nullptr;
    // A missing volume is let through only when the verdict is to refuse: the switch below then
    // names the disasters, lists the problems and returns before the volume is used. Any run that
    // gets past the switch has both a model and a volume.
    if (!volume && !(model && TMJDiscImageExport::verifyExport(*model) == TMJDiscImageExport::Verdict::refuse)) {
        err_ << "tamber: export: " << TMJModel::singleLineText(error ? error->localizedDescription() : strings.text(TMJMessage::imageNotPrepared)) << "\n";
        return 1;
    }
    const std::vector<TMBErrorRef> problems = model->reportableErrors();
    switch (TMJDiscImageExport::verifyExport(*model)) {
    case TMJDiscImageExport::Verdict::refuse:
        err_ << "tamber: export: " << strings.text(TMJMessage::exportRefusedDisasters) << "\n";
        listProblems(problems);
        return 1;
    case TMJDiscImageExport::Verdict::askAboutErrors:
        if (!acceptErrors_) {
            err_ << "tamber: export: " << strings.text(TMJMessage::exportErrorsNeedConsent) << " (--accept-errors)\n";
            listProblems(problems);
            return 1;
        }
        // Accepted errors are still listed, so the user sees what went into the image.
        listProblems(problems);
        break;
    case TMJDiscImageExport::Verdict::askAboutWarnings:
        listProblems(problems);
        break;
    case TMJDiscImageExport::Verdict::proceed:
        break;
    }

    const TMJOperationRunner::Outcome outcome = TMJOperationRunner::run([&](TMBProgress::Completion completion, TMBErrorRef* error) {
        return TMJDiscImageExport::startExport(
            model, volume, imagePath_, TMBProgressOwner::forDocument(document.get()),
            std::move(completion), error);
    });
    const TMBErrorRef& failure = outcome.failure;
    // Tested before failure, so a stopped export is reported as stopped even if it also left an
    // error.
    if (outcome.stopped) {
        return reportStopped("export", imagePath_);
    }
    if (failure) {
        err_ << "tamber: export: " << TMJModel::singleLineText(failure->localizedDescription()) << "\n";
        return 1;
    }
    out_ << "Wrote " << imagePath_ << "\n";
    return 0;
}
