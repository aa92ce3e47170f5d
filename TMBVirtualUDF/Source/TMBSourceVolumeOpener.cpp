/*
 * Picks the kind of volume by asking UDFDriver for a driver: a failure ends the opening, and
 * success without a driver means the path is read as a folder.
 */
#include "TMBSourceVolumeOpener.h"

#include "TMBSourceFolderVolume.h"
#include "TMBSourceUDFVolume.h"
#include "UDFDriver.h"

TMBRef<TMBSourceVolume> TMBSourceVolumeOpener::sourceVolumeWithPath(const std::string& path,
                                                                    const TMBTransactionObject* rootObject,
                                                                    TMBErrorRef* error) {
    TMBRef<UDFDriver> driver;
    if (!UDFDriver::getDriverForReadingVolume(path, &driver, error)) return nullptr;
    if (!driver) return TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(path, rootObject, error);
    TMBRef<TMBSourceUDFVolume> volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, rootObject, error);
    // An opened volume keeps the driver until its own releaseResources; after a failure there is
    // no volume to do that.
    if (!volume) driver->releaseResources();
    return volume;
}
