#pragma once
// The optical drives libburn finds on the system, each described with what it writes and the medium it
// holds; a drive that another program holds is listed without a medium.
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMJBurnDrive.h"

class TMJBurnDriveList {
public:
    // Every drive found, in libburn's order; false with an error when libburn cannot start.
    static bool listDrives(std::vector<TMJBurnDrive::Description>& drives, TMBErrorRef* error);

private:
    // The addresses, vendors and models of the drives a scan finds; the scan lets go of them again.
    static std::vector<TMJBurnDrive::Description> scannedDrives();
};
