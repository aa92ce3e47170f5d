#pragma once
// `tamber drives [DEVICE...] [--json]`: lists the optical drives found (or the devices given, such as a
// libburn pseudo-drive "stdio:PATH") with what they write and the medium they hold.
#include <string>
#include <vector>

#include "TMJCommand.h"
#include "TMJBurnDrive.h"

class TMJDrivesCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 listed, 1 libburn cannot start or a device given cannot be used.
    int run() override;

    // The JSON array: [{"device", "vendor", "model", "writesBD", "writesDVD", "media": {...}|null}].
    static std::string json(const std::vector<TMJBurnDrive::Description>& drives);
    // One line per drive: "stdio:/tmp/x  YOYODYNE WARP DRIVE  writes BD, DVD  medium: ...".
    static std::string text(const std::vector<TMJBurnDrive::Description>& drives);

private:
    std::vector<std::string> devices_;
    bool json_ = false;
};
