#pragma once
// What Linux tells about a path or a block device: the device mounted at a mount point
// (/proc/self/mountinfo), the kind of a block device and the backing file of a loop device (/sys).
// The file locations are parameters so that tests can describe a system of their own.
#include <optional>
#include <string>
#include <vector>

class UDFVolumeLocator {
public:
    enum class DeviceKind { optical, loopImage, other };

    struct Mount {
        std::string mountPoint;
        std::string source;  // the mounted device ("/dev/sr0") or a pseudo source ("tmpfs")
    };

    UDFVolumeLocator(std::string mountInfoPath = "/proc/self/mountinfo", std::string sysRoot = "/sys",
                     std::string devRoot = "/dev");

    // Every mount, from the mount table (empty when it cannot be read).
    std::vector<Mount> mounts() const;
    // The source of the mount whose mount point is the path (resolved); none when it is no mount point.
    std::optional<std::string> mountSourceForPath(const std::string& path) const;
    // The mount points of a device (by its path), for unmounting.
    std::vector<std::string> mountPointsOfDevice(const std::string& devicePath) const;

    // The kernel name of a block device path ("sr0", "loop3", "sda1"); none when the path is no
    // block device.
    std::optional<std::string> blockNameOfDevice(const std::string& devicePath) const;
    // The kind of a block device by its kernel name; backingFile receives a loop device's image.
    DeviceKind kindOfBlockDevice(const std::string& blockName, std::string* backingFile) const;
    // The device node of a kernel name ("/dev/sr0").
    std::string devicePathOfBlockName(const std::string& blockName) const { return devRoot_ + "/" + blockName; }
    // A sysfs file of a block device ("queue/max_sectors_kb"), trimmed; none when unreadable.
    std::optional<std::string> blockAttribute(const std::string& blockName, const std::string& attribute) const;

    // Mount table fields escape space, tab, newline and backslash as three octal digits.
    static std::string unescapeMountField(const std::string& field);

private:
    std::string mountInfoPath_;
    std::string sysRoot_;
    std::string devRoot_;
};
