/*
 * Answers questions about mounts and block devices by reading the kernel's text files and links
 * afresh on each call, with nothing cached. Mount queries parse the mount table and compare
 * resolved paths, so symbolic links to a device or folder still match. Device queries go from a
 * path to its device number, from there to the kernel name, and with that name to the attributes
 * in sysfs. Missing files give an empty result, not an error.
 */
#include "UDFVolumeLocator.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Falls back to the path as given when it cannot be resolved, so comparisons still work on the
// plain text.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// Sysfs values end with a newline; removing it lets callers compare whole strings such as "5".
// Leading blanks stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// An empty file gives an empty string and an unopenable one gives none; kindOfBlockDevice depends
// on that difference.
std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return trimmed(text.str());
}

// Follows symbolic links, and any failure of stat counts as absent.
bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}
}

UDFVolumeLocator::UDFVolumeLocator(std::string mountInfoPath, std::string sysRoot, std::string devRoot)
    : mountInfoPath_(std::move(mountInfoPath)), sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

std::string UDFVolumeLocator::unescapeMountField(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three characters after it, hence the bound. "\040" is
        // octal 40, which is 32, a space. Anything else is copied unchanged, backslash included.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

std::vector<UDFVolumeLocator::Mount> UDFVolumeLocator::mounts() const {
    // Line: ID parentID major:minor root mountPoint options [optional fields...] - type source superOptions
    std::vector<Mount> result;
    std::ifstream in(mountInfoPath_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;) parts.push_back(part);
        // The number of optional fields varies, so the lone "-" must be searched for, from the
        // first place it can stand. In "36 35 11:0 / /mnt ro - udf /dev/sr0 ro" it is part 6, the
        // mount point is part 4 and the source is part 8. Lines without a separator or source are
        // skipped.
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        if (parts.size() < 5 || separator + 2 >= parts.size()) continue;
        result.push_back({unescapeMountField(parts[4]), unescapeMountField(parts[separator + 2])});
    }
    return result;
}

std::optional<std::string> UDFVolumeLocator::mountSourceForPath(const std::string& path) const {
    // The table holds resolved mount points, so the path must be resolved before comparing.
    const std::string target = resolved(path);
    std::optional<std::string> source;
    // Later lines mount over earlier ones at the same point.
    for (const Mount& mount : mounts())
        if (mount.mountPoint == target) source = mount.source;
    return source;
}

// Sources that do not start with "/", such as "tmpfs", are passed over, since resolving them would
// treat them as relative paths. A device mounted in several places yields several entries, in
// table order.
std::vector<std::string> UDFVolumeLocator::mountPointsOfDevice(const std::string& devicePath) const {
    const std::string device = resolved(devicePath);
    std::vector<std::string> points;
    for (const Mount& mount : mounts())
        if (!mount.source.empty() && mount.source.front() == '/' && resolved(mount.source) == device)
            points.push_back(mount.mountPoint);
    return points;
}

std::optional<std::string> UDFVolumeLocator::blockNameOfDevice(const std::string& devicePath) const {
    struct stat status;
    if (stat(devicePath.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) return std::nullopt;
    // The link is named by device number, for example 11:0, and its target ends in the kernel
    // name: "../../block/sr0" gives "sr0". This also works for a device path that is an alias with
    // another name.
    const std::string link = sysRoot_ + "/dev/block/" + std::to_string(major(status.st_rdev)) + ":" +
                             std::to_string(minor(status.st_rdev));
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    // readlink does not terminate its result, so the string is built from the returned length.
    const std::string text(target, static_cast<std::size_t>(length));
    const std::size_t slash = text.rfind('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> UDFVolumeLocator::blockAttribute(const std::string& blockName,
                                                            const std::string& attribute) const {
    return readSmallFile(sysRoot_ + "/class/block/" + blockName + "/" + attribute);
}

UDFVolumeLocator::DeviceKind UDFVolumeLocator::kindOfBlockDevice(const std::string& blockName,
                                                                 std::string* backingFile) const {
    // The name becomes part of a sysfs path; a slash would lead to another folder.
    if (blockName.empty() || blockName.find('/') != std::string::npos) return DeviceKind::other;
    // A partition is read as the folder it is mounted on, whatever disk it belongs to.
    if (exists(sysRoot_ + "/class/block/" + blockName + "/partition")) return DeviceKind::other;
    // The order matters: partitions are ruled out first, then an attached loop device is
    // recognised by its backing file. backingFile is optional and is written just for loopImage.
    if (std::optional<std::string> backing = blockAttribute(blockName, "loop/backing_file")) {
        if (backing->empty()) return DeviceKind::other;
        if (backingFile) *backingFile = *backing;
        return DeviceKind::loopImage;
    }
    // SCSI peripheral type 5: CD/DVD/BD drive.
    if (blockAttribute(blockName, "device/type") == std::optional<std::string>("5")) return DeviceKind::optical;
    return DeviceKind::other;
}
