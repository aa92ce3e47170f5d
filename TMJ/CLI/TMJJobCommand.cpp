/*
 * Reopens a saved job, checks its source and prints what the job holds, leaving the job itself
 * unchanged. run loads the model, has JobStatus::ofModel copy everything to be shown into plain
 * values, then cancels the model's transaction and releases the source volume before printing.
 * Because JobStatus keeps no reference to the model, its json and text methods can run after that
 * release. A source that is missing or fails verification does not stop the report; it only adds
 * an error line and sets the exit status.
 */
#include "TMJJobCommand.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "TMBFormat.h"
#include "TMJJobDocument.h"

using Json = nlohmann::ordered_json;

namespace {
// What `tamber job` shows of a job.
struct JobStatus {
    std::string job;
    std::string source;
    bool sourceFound = false;
    bool sourceRenamed = false;
    bool verified = false;
    std::optional<std::string> verifyError;
    std::string contentDigest;
    std::string volumeIdentifier;
    // The job's change tokens: type and words.
    std::vector<std::pair<uint32_t, std::string>> changes;
    // The authoring settings, as `tamber set` names them (none for a job without them).
    std::vector<std::pair<std::string, Json>> authoring;

    // The order of this list is the order in which both outputs show the settings. Values are held
    // as Json so that texts, numbers and booleans can share one list and keep their types.
    static std::vector<std::pair<std::string, Json>> authoringOf(const TMJAuthoringInfo& info) {
        // May be null; lockOffsets then reads false.
        TMBRef<TMBVirtualUDFVolume> volume = info.virtualVolume();
        return {{"isan", info.volumeISAN()},
                {"author", info.author()},
                {"studio", info.authoringStudio()},
                {"media", info.isBDMedia() ? "bd" : "dvd"},
                {"diameter", info.mediaDiameterCm() == TMJAuthoringInfo::diameter8cm ? 8 : 12},
                {"layers", info.mediaLayerCount()},
                {"format", info.hasMediaEncryption() ? "replication" : "burning"},
                {"avchd", info.isAVCHDFormat()},
                {"managedCopyURI", info.managedCopyURI()},
                {"lockOffsets", volume && volume->areSectorOffsetsLocked()}};
    }

    // Reopening the source comes first, since verification needs it and the volume path is read
    // from the model only afterwards.
    static JobStatus ofModel(const std::string& jobPath, TMJModel& model) {
        JobStatus status;
        status.job = jobPath;
        TMBErrorRef error;
        status.sourceFound = TMJJobDocument::reopenModelSource(model, &status.sourceRenamed, &error);
        // Verification is skipped when the source was not found, so the error still describes the
        // failed reopening and not a later step.
        status.verified = status.sourceFound && model.verifyDigestForBdmvData(&error);
        // Filled whenever verified is false; run relies on this when it dereferences verifyError
        // for its error line.
        if (!status.verified) status.verifyError = TMJModel::singleLineText(error->localizedDescription());
        status.source = model.volumePath();
        // Two hex digits for each byte, with a leading zero where needed: 10 becomes "0a".
        for (uint8_t byte : model.bdmvDataDigest()) status.contentDigest += TMBFormat("%.2x", byte);
        TMBRef<TMJAuthoringInfo> info = model.authoringInfo();
        // A job without authoring info still shows an identifier, the model's default one, while
        // its authoring list stays empty.
        status.volumeIdentifier = info ? info->volumeIdentifier() : model.defaultVolumeIdentifier();
        if (info) status.authoring = authoringOf(*info);
        for (const TMJChangeTokenRef& token : model.absoluteChangeTokens()) status.changes.emplace_back(token->changeType(), token->changeText());
        return status;
    }

    std::string json() const {
        Json changeList = Json::array();
        for (const auto& [type, text] : changes) changeList.push_back(Json{{"type", type}, {"text", text}});
        Json description{{"job", job},
                         {"source", source},
                         {"sourceFound", sourceFound},
                         {"sourceRenamed", sourceRenamed},
                         {"verified", verified},
                         {"verifyError", verifyError ? Json(*verifyError) : Json(nullptr)},
                         {"contentDigest", contentDigest},
                         {"volumeIdentifier", volumeIdentifier},
                         {"changes", changeList}};
        // The "authoring" key is left out altogether for a job without settings, unlike
        // verifyError, which is present as null when there is no error.
        if (!authoring.empty()) {
            Json settings = Json::object();
            for (const auto& [name, value] : authoring) settings[name] = value;
            description["authoring"] = settings;
        }
        return description.dump(2) + "\n";
    }

    std::string text() const {
        // The new name is considered only for a source that was found, so the two notes cannot
        // appear together.
        const std::string where = !sourceFound ? " (not found)" : sourceRenamed ? " (found under a new name)" : "";
        // Follows "Changes:" directly in the format below, so it either ends that line with "
        // none" or breaks it before the indented entries.
        std::string changeLines = changes.empty() ? " none\n" : "\n";
        for (const auto& [type, text] : changes) changeLines += "  " + text + "\n";
        std::string settingLines = authoring.empty() ? "" : "Authoring:\n";
        // dump would put quotes around a string, so strings are taken out as they are; numbers and
        // booleans go through dump and give texts such as 12 or true.
        for (const auto& [name, value] : authoring) settingLines += "  " + name + ": " + (value.is_string() ? value.get<std::string>() : value.dump()) + "\n";
        return TMBFormat("Job: %@\nSource: %@%@\nVerified: %@\nContent digest: %@\nVolume identifier: %@\nChanges:%@", job, source,
                         where, verified ? std::string("yes") : "no: " + verifyError.value_or(""), contentDigest, volumeIdentifier,
                         changeLines) +
               settingLines;
    }
};
}  // namespace

// CLI11 keeps references to jobPath_ and json_ and fills them while parsing, so this object must
// outlive the parse and run must come after it.
CLI::App& TMJJobCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("job", "reopen a saved job, verify its source and show the job");
    command.add_option("JOB", jobPath_, "the job file (.tamber)")->required();
    command.add_flag("--json", json_, "print one JSON object instead of text");
    return command;
}

int TMJJobCommand::run() {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJJobDocument::modelWithFile(jobPath_, &error);
    if (!model) {
        err_ << "tamber: job: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
        return 1;
    }
    // Copies all that is printed later, so it has to come before the transaction is cancelled and
    // the volume released.
    const JobStatus status = JobStatus::ofModel(jobPath_, *model);
    // Nothing of the job is kept: it was only looked at.
    TMBRef<TMBSourceVolume> volume = model->sourceVolume();
    // The volume reference was taken before this call, so the volume can still be released
    // whatever cancelling does to the model.
    model->cancelTransaction();
    if (volume) volume->releaseResources();
    // Printed even when verification failed. The error goes to the other stream, which keeps the
    // JSON output a single object.
    out_ << (json_ ? status.json() : status.text());
    if (status.verified) return 0;
    err_ << "tamber: job: " << jobPath_ << ": " << *status.verifyError << "\n";
    return 1;
}
