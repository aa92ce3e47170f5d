/*
 * Lists optical drives with what they write and the medium they hold. A run takes its drives from
 * one of two places, the drive list when no device was named or a grab of each named device, and
 * gathers their descriptions in one vector. The static json and text functions turn that vector
 * into the whole output, which goes out in a single write at the end, so a run that fails on the
 * way prints only its error.
 */
#include "TMJDrivesCommand.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <ostream>

#include "TMBFormat.h"
#include "TMJBurnDriveList.h"
#include "TMJModel.h"

using Json = nlohmann::ordered_json;

CLI::App& TMJDrivesCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("drives", "list the drives that burn BD and DVD media, with their media");
    command.add_option("DEVICE", devices_, "describe only these devices (\"/dev/sr0\", a pseudo-drive \"stdio:PATH\")");
    command.add_flag("--json", json_, "print one JSON array instead of text");
    return command;
}

std::string TMJDrivesCommand::json(const std::vector<TMJBurnDrive::Description>& drives) {
    Json list = Json::array();
    for (const TMJBurnDrive::Description& drive : drives) {
        // A drive without a medium still gets the "media" key, holding null, so that each element
        // of the array has the same keys.
        Json media = nullptr;
        if (drive.media)
            media = Json{{"profile", drive.media->profile},        {"layers", drive.media->layers},
                         {"sectors", drive.media->sectors},        {"freeSectors", drive.media->freeSectors},
                         {"blank", drive.media->blank},            {"rewritable", drive.media->rewritable}};
        list.push_back(Json{{"device", drive.device}, {"vendor", drive.vendor}, {"model", drive.model},
                            {"writesBD", drive.writesBD}, {"writesDVD", drive.writesDVD}, {"media", media}});
    }
    return list.dump(2) + "\n";
}

std::string TMJDrivesCommand::text(const std::vector<TMJBurnDrive::Description>& drives) {
    if (drives.empty()) return "No drives found.\n";
    std::string lines;
    for (const TMJBurnDrive::Description& drive : drives) {
        // Tested from both formats down to none, so BD alone is named only after BD with DVD has
        // been ruled out.
        const std::string writes = drive.writesBD && drive.writesDVD ? "BD, DVD" : drive.writesBD ? "BD" : drive.writesDVD ? "DVD" : "neither BD nor DVD";
        std::string medium = "no medium";
        if (drive.media)
            medium = TMBFormat("medium: %@, %lu sectors, %lu free%@%@", drive.media->summary(), drive.media->sectors,
                               drive.media->freeSectors, drive.media->blank ? ", blank" : "", drive.media->rewritable ? ", rewritable" : "");
        lines += TMBFormat("%@  %@ %@  writes %@  %@\n", drive.device, drive.vendor, drive.model, writes, medium);
    }
    return lines;
}

int TMJDrivesCommand::run() {
    TMBErrorRef error;
    std::vector<TMJBurnDrive::Description> drives;
    if (devices_.empty()) {
        if (!TMJBurnDriveList::listDrives(drives, &error)) {
            err_ << "tamber: drives: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
            return 1;
        }
    }
    for (const std::string& device : devices_) {
        // Only the description outlives a round of the loop: the drive itself is let go before the
        // next one is grabbed. The first device that fails ends the run, even when earlier ones
        // could be used.
        std::unique_ptr<TMJBurnDrive> drive = TMJBurnDrive::grab(device, &error);
        if (!drive) {
            err_ << "tamber: drives: " << TMJModel::singleLineText(error->localizedDescription()) << "\n";
            return 1;
        }
        drives.push_back(drive->description());
    }
    out_ << (json_ ? json(drives) : text(drives));
    return 0;
}
