/*
 * Works out what a path stands for and opens the matching driver. A mounted directory is traced to
 * its source device, a block device is sorted into loop image, optical drive or other, and a plain
 * file is opened as an image. A true result with a null driver means there is nothing to read by
 * sector, so callers must test both.
 */
#include "UDFDriver.h"

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "UDFDeviceDriver.h"
#include "UDFImageDriver.h"
#include "UDFLinuxScsiTransport.h"
#include "UDFVolumeLocator.h"

// Subclasses have to override this; reaching the base version is a programming error.
bool UDFDriver::readFromSector(uint32_t, std::span<uint8_t>, TMBErrorRef*) {
    TMB_FAIL("UDFDriver", "readFromSector:buffer:count:error:", "Not implemented in UDFDriver");
}

// 4096 bytes give 2 and an empty buffer gives 0, while 3000 bytes fail. The upper bound keeps the
// cast from cutting off a larger count.
uint32_t UDFDriver::sectorCountOf(std::span<const uint8_t> buffer) {
    if (buffer.size() % sectorSize != 0 || buffer.size() / sectorSize > UINT32_MAX)
        TMB_FAIL("UDFDriver", "sectorCountOf", TMBFormat("Buffer of %lu bytes is not a count of whole sectors", buffer.size()));
    return static_cast<uint32_t>(buffer.size() / sectorSize);
}

// Subclasses release in their own destructors, since a virtual call from a base destructor would
// end up here.
void UDFDriver::releaseDriver() { TMB_FAIL("UDFDriver", "releaseDriver", "Not implemented in UDFDriver"); }

bool UDFDriver::getDriverForReadingVolume(const std::string& path, TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    return getDriverForVolume(path, false, driver, error);
}

bool UDFDriver::getDriverForVolume(const std::string& path, bool isWritingAllowed, TMBRef<UDFDriver>* driver,
                                   TMBErrorRef* error) {
    return getDriverForVolume(path, isWritingAllowed, UDFVolumeLocator(), driver, error);
}

bool UDFDriver::getDriverForVolume(const std::string& path, bool isWritingAllowed, const UDFVolumeLocator& locator,
                                   TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    // Cleared first, so that neither an error nor a folder leaves an old driver behind.
    if (driver) *driver = nullptr;
    // The root of a mounted volume: read the device (or image) under it. Mounts of anything but a
    // device node (tmpfs, network shares) are folders.
    if (TMBShared::isDirectory(path)) {
        std::optional<std::string> source = locator.mountSourceForPath(path);
        if (source && locator.blockNameOfDevice(*source))
            return getDriverForBSDDevice(*source, isWritingAllowed, locator, driver, error);
        // The error is cleared as well, because a folder is a valid answer and not a failure.
        if (error) *error = nullptr;
        return true;
    }
    if (locator.blockNameOfDevice(path)) return getDriverForBSDDevice(path, isWritingAllowed, locator, driver, error);
    // Writing is passed as false whatever the caller asked for, as UDFImageDriver answers true
    // with an error.
    if (TMBShared::isNonDirectory(path)) return UDFImageDriver::getDriverForImageFile(path, false, driver, error);
    if (error) *error = nullptr;
    return true;
}

bool UDFDriver::getDriverForBSDDevice(const std::string& devicePath, bool isWritingAllowed,
                                      const UDFVolumeLocator& locator, TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    if (driver) *driver = nullptr;
    std::optional<std::string> blockName = locator.blockNameOfDevice(devicePath);
    std::string backingFile;
    // Without a block name the kind is other, so blockName is dereferenced only where it has a
    // value. kindOfBlockDevice also receives backingFile, which the loop case opens.
    switch (blockName ? locator.kindOfBlockDevice(*blockName, &backingFile) : UDFVolumeLocator::DeviceKind::other) {
        case UDFVolumeLocator::DeviceKind::loopImage:
            return UDFImageDriver::getDriverForImageFile(backingFile, false, driver, error);
        case UDFVolumeLocator::DeviceKind::optical: {
            TMBRef<UDFScsiTransport> transport = TMBMake<UDFLinuxScsiTransport>(devicePath, *blockName, locator);
            return UDFDeviceDriver::getDriverWithService(transport, isWritingAllowed, driver, error);
        }
        case UDFVolumeLocator::DeviceKind::other: break;
    }
    if (error) *error = nullptr;
    return true;
}
