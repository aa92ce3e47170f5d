#pragma once
// One drive held through libburn while it is used: an optical drive by its device ("/dev/sr0") or a
// libburn pseudo-drive "stdio:PATH" on a file or block device. Tells what the drive writes and what
// medium it holds, and reads back what was written. The drive is released when the object goes.
//
// A pseudo-drive on a file that exists and is not empty is a medium of that file's size (libburn itself
// offers a file the free space of its file system), so a file made with `truncate -s 25025314816`
// stands for a BD-25.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TMBError.h"
#include "TMJBurnMedia.h"

namespace burn {
struct burn_drive;
struct burn_drive_info;
}  // namespace burn

class TMJBurnDrive {
public:
    static constexpr const char* pseudoPrefix = "stdio:";

    // What `tamber drives` lists of a drive.
    struct Description {
        std::string device;
        std::string vendor;
        std::string model;
        bool writesBD = false;
        bool writesDVD = false;
        std::optional<TMJBurnMedia> media;  // none without a medium
    };

    // Takes the drive (libburn started first); null with an error naming the device when it cannot.
    static std::unique_ptr<TMJBurnDrive> grab(const std::string& device, TMBErrorRef* error);
    ~TMJBurnDrive();
    TMJBurnDrive(const TMJBurnDrive&) = delete;
    TMJBurnDrive& operator=(const TMJBurnDrive&) = delete;

    const std::string& device() const { return device_; }
    bool isPseudoDrive() const;
    // The file of a pseudo-drive, empty for an optical drive.
    std::string pseudoPath() const { return pseudoPathOfDevice(device_); }
    // The PATH of "stdio:PATH", empty for any other device.
    static std::string pseudoPathOfDevice(const std::string& device);
    bool canWrite() const;
    bool canReadBack() const;
    Description description() const;
    std::optional<TMJBurnMedia> media() const;

    // Reads `length` bytes (whole sectors) written at `byteOffset` (a whole sector).
    bool readBack(uint64_t byteOffset, void* buffer, uint64_t length, TMBErrorRef* error) const;

    burn::burn_drive* handle() const { return drive_; }

private:
    TMJBurnDrive(std::string device, burn::burn_drive_info* infos);
    // The drive's profile list holds one of these profiles.
    bool supportsProfile(bool (*isKind)(uint32_t)) const;
    // The size of a pre-sized pseudo-medium file in sectors; none for any other target.
    std::optional<uint32_t> pseudoFileSectors() const;

    std::string device_;
    burn::burn_drive_info* infos_;
    burn::burn_drive* drive_;
};
