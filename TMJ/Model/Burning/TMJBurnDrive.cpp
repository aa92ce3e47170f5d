/*
 * Takes a drive through libburn, tells what it writes and what medium it holds, and reads written
 * sectors back. Objects come only from grab, which starts libburn and finds the drive, so each one
 * holds its drive until the destructor lets go. The drive's role separates optical drives from
 * pseudo-drives and decides on writing and reading back. Figures about the medium are turned into
 * 2048-byte sectors and passed to TMJBurnMedia, which derives the rest.
 */
#include "TMJBurnDrive.h"

#include <libburn/libburn.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "TMBShared.h"
#include "TMJBurnLibrary.h"
#include "TMJStrings.h"

// libburn declares its C interface in the namespace burn.
using namespace burn;

namespace {
constexpr uint64_t sectorSize = 2048;
// libburn's drive roles (burn_drive_get_drive_role).
constexpr int roleOptical = 1, roleReadWriteFile = 2, roleWriteOnlySequential = 3, roleReadOnlyFile = 4, roleWriteOnlyFile = 5;

// Rounds down to whole sectors and stops at the 32-bit maximum instead of wrapping: 5000 bytes
// give 2 sectors, 25025314816 bytes give 12219392.
uint32_t sectorsOfBytes(uint64_t bytes) {
    return static_cast<uint32_t>(std::min<uint64_t>(bytes / sectorSize, std::numeric_limits<uint32_t>::max()));
}
}  // namespace

std::unique_ptr<TMJBurnDrive> TMJBurnDrive::grab(const std::string& device, TMBErrorRef* error) {
    if (!TMJBurnLibrary::start(error)) return nullptr;
    // Empties the queue first, so that a reason taken after a failed grab belongs to this grab.
    TMJBurnLibrary::takeProblemText();
    std::string address = device;
    if (pseudoPathOfDevice(device).empty()) {
        // A link such as /dev/cdrom names the drive it leads to.
        std::vector<char> converted(BURN_DRIVE_ADR_LEN, '\0');
        // When the conversion fails, the address stays as the caller gave it and the grab below
        // decides.
        if (burn_drive_convert_fs_adr(const_cast<char*>(device.c_str()), converted.data()) > 0) address = converted.data();
    }
    burn_drive_info* infos = nullptr;
    if (burn_drive_scan_and_grab(&infos, const_cast<char*>(address.c_str()), 0) != 1 || !infos) {
        const std::string reason = TMJBurnLibrary::takeProblemText();
        TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::burnDriveNotFound, device,
                                                                 reason.empty() ? std::string("libburn cannot use it") : reason));
        return nullptr;
    }
    // The object takes over infos. It keeps the caller's device text rather than the converted
    // address, and pseudoPath and the error messages work from that text.
    return std::unique_ptr<TMJBurnDrive>(new TMJBurnDrive(device, infos));
}

TMJBurnDrive::TMJBurnDrive(std::string device, burn_drive_info* infos)
    : device_(std::move(device)), infos_(infos), drive_(infos[0].drive) {}

TMJBurnDrive::~TMJBurnDrive() {
    // The drive is released before the infos it was taken from are freed; the 0 asks for no eject.
    burn_drive_release(drive_, 0);
    burn_drive_info_free(infos_);
}

bool TMJBurnDrive::isPseudoDrive() const { return burn_drive_get_drive_role(drive_) != roleOptical; }

std::string TMJBurnDrive::pseudoPathOfDevice(const std::string& device) {
    const std::string prefix = pseudoPrefix;
    return device.rfind(prefix, 0) == 0 ? device.substr(prefix.size()) : std::string();
}

bool TMJBurnDrive::canWrite() const {
    const int role = burn_drive_get_drive_role(drive_);
    return role == roleOptical || role == roleReadWriteFile || role == roleWriteOnlySequential || role == roleWriteOnlyFile;
}

// Roles 3 and 5 take writes but cannot be read, so a target can pass canWrite and still fail here;
// role 4 is the reverse.
bool TMJBurnDrive::canReadBack() const {
    const int role = burn_drive_get_drive_role(drive_);
    return role == roleOptical || role == roleReadWriteFile || role == roleReadOnlyFile;
}

bool TMJBurnDrive::supportsProfile(bool (*isKind)(uint32_t)) const {
    int count = 0;
    int profiles[64];
    char current[64];
    if (burn_drive_get_all_profiles(drive_, &count, profiles, current) != 1) return false;
    for (int i = 0; i < std::min(count, 64); ++i) {
        const uint32_t profile = static_cast<uint32_t>(profiles[i]);
        // Both tests must hold: 0x40 is a BD profile but not a writable one, so a drive listing
        // only that one does not count as writing BD, while one listing 0x41 does.
        if (isKind(profile) && TMJBurnMedia::isWritableProfile(profile)) return true;
    }
    return false;
}

TMJBurnDrive::Description TMJBurnDrive::description() const {
    Description description;
    description.device = device_;
    description.vendor = infos_[0].vendor;
    description.model = infos_[0].product;
    // A writable pseudo-drive takes any image.
    const bool pseudoWriter = isPseudoDrive() && canWrite();
    description.writesBD = pseudoWriter || supportsProfile(TMJBurnMedia::isBDProfile);
    description.writesDVD = pseudoWriter || supportsProfile(TMJBurnMedia::isDVDProfile);
    description.media = media();
    return description;
}

std::optional<uint32_t> TMJBurnDrive::pseudoFileSectors() const {
    const std::string path = pseudoPath();
    struct stat status {};
    // A missing, empty or non-regular target, such as a block device, gives none, and media() then
    // stays with libburn's own figures.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return std::nullopt;
    return sectorsOfBytes(static_cast<uint64_t>(status.st_size));
}

std::optional<TMJBurnMedia> TMJBurnDrive::media() const {
    const burn_disc_status status = burn_disc_get_status(drive_);
    if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY || status == BURN_DISC_UNGRABBED) return std::nullopt;
    int profileCode = 0;
    char profileName[80] = {};
    burn_disc_get_profile(drive_, &profileCode, profileName);
    // A negative answer becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned size.
    uint32_t freeSectors = sectorsOfBytes(static_cast<uint64_t>(std::max<off_t>(0, burn_disc_available_space(drive_, nullptr))));
    uint32_t sectors = freeSectors;
    if (std::optional<uint32_t> fileSectors = pseudoFileSectors()) {
        sectors = *fileSectors;
        // The file's size is the capacity and also limits the free space: a file of 12219392
        // sectors on a file system with 50000000 free gives 12219392 for both.
        freeSectors = std::min(freeSectors, sectors);
    } else if (status == BURN_DISC_APPENDABLE || status == BURN_DISC_FULL) {
        int lba = 0, nextWritable = 0;
        // What lies before the next writable address is used, so 1000000 there plus 11219392 free
        // make a capacity of 12219392. Without such an address the capacity stays equal to the
        // free space.
        if (burn_disc_track_lba_nwa(drive_, nullptr, 0, &lba, &nextWritable) == 1 && nextWritable > 0)
            sectors = freeSectors + static_cast<uint32_t>(nextWritable);
        // A full medium that cannot be overwritten takes nothing more, whatever space was
        // reported.
        if (!TMJBurnMedia::isOverwritableProfile(static_cast<uint32_t>(profileCode)) && status == BURN_DISC_FULL) freeSectors = 0;
    }
    return TMJBurnMedia::mediaWithProfile(static_cast<uint32_t>(profileCode), profileName, sectors, freeSectors,
                                          status == BURN_DISC_BLANK);
}

bool TMJBurnDrive::readBack(uint64_t byteOffset, void* buffer, uint64_t length, TMBErrorRef* error) const {
    off_t count = 0;
    TMJBurnLibrary::takeProblemText();
    // Success needs both libburn's 1 and the full byte count; a shorter read is an error even when
    // libburn queued no message.
    if (burn_read_data(drive_, static_cast<off_t>(byteOffset), static_cast<char*>(buffer), static_cast<off_t>(length), &count, 0) == 1 &&
        static_cast<uint64_t>(count) == length)
        return true;
    const std::string reason = TMJBurnLibrary::takeProblemText();
    return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::burnReadBackFailed, device_, byteOffset,
                                                                    reason.empty() ? std::string("short read") : reason));
}
