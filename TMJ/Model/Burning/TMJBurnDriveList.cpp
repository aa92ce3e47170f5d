/*
 * Lists drives in two passes: a scan collects addresses and names and lets the drives go, then
 * each one is grabbed by its address for its full description. The scan has to finish and give up
 * its hold first, because the second pass takes the same drives again.
 */
#include "TMJBurnDriveList.h"

#include <libburn/libburn.h>

#include <chrono>
#include <thread>

#include "TMJBurnLibrary.h"

// libburn declares its C interface in the namespace burn.
using namespace burn;

std::vector<TMJBurnDrive::Description> TMJBurnDriveList::scannedDrives() {
    std::vector<TMJBurnDrive::Description> found;
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The scan returns 0 while it is still running, so it is polled every 10 ms until it ends or
    // fails.
    int scanned = 0;
    while ((scanned = burn_drive_scan(&infos, &count)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (scanned < 0 || !infos) return found;
    for (unsigned int i = 0; i < count; ++i) {
        char address[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], address) <= 0) continue;
        TMJBurnDrive::Description description;
        description.device = address;
        description.vendor = infos[i].vendor;
        description.model = infos[i].product;
        found.push_back(description);
    }
    // The strings were copied into the descriptions above, so they outlive the infos freed here.
    for (unsigned int i = 0; i < count; ++i) burn_drive_info_forget(&infos[i], 0);
    burn_drive_info_free(infos);
    return found;
}

bool TMJBurnDriveList::listDrives(std::vector<TMJBurnDrive::Description>& drives, TMBErrorRef* error) {
    if (!TMJBurnLibrary::start(error)) return false;
    drives.clear();
    for (TMJBurnDrive::Description& scanned : scannedDrives()) {
        // A refused grab is no error: the entry falls back to the scanned names, with no medium
        // and both write flags false. A grabbed drive is released at the end of its turn.
        std::unique_ptr<TMJBurnDrive> drive = TMJBurnDrive::grab(scanned.device, nullptr);
        drives.push_back(drive ? drive->description() : scanned);
    }
    // Drops the messages of refused grabs, so that a later failure does not report them as its
    // own.
    TMJBurnLibrary::takeProblemText();
    return true;
}
