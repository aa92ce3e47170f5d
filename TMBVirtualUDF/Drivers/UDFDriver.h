#pragma once
// Sector access (2048-byte sectors) to a UDF medium for the reader, and the factory that decides
// whether a path the user chose is a disc in a drive, a disc image or a folder.
#include <cstdint>
#include <span>
#include <string>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBRef.h"

class UDFVolumeLocator;

class UDFDriver : public TMBObject {
public:
    static constexpr uint32_t sectorSize = 2048;

    // The driver for reading what the path names: a mounted disc or image, an optical drive, a
    // loop device or an image file. A folder (or a partition of an ordinary disk) gives no driver
    // and true. False with an error when a driver was due but could not be opened.
    static bool getDriverForReadingVolume(const std::string& path, TMBRef<UDFDriver>* driver, TMBErrorRef* error);
    static bool getDriverForVolume(const std::string& path, bool isWritingAllowed, TMBRef<UDFDriver>* driver,
                                   TMBErrorRef* error);
    static bool getDriverForVolume(const std::string& path, bool isWritingAllowed, const UDFVolumeLocator& locator,
                                   TMBRef<UDFDriver>* driver, TMBErrorRef* error);
    // The driver for a block device ("/dev/sr0", "/dev/loop3"): an image driver on a loop device's
    // backing file, a device driver on an optical drive, none (and true) for anything else.
    static bool getDriverForBSDDevice(const std::string& devicePath, bool isWritingAllowed,
                                      const UDFVolumeLocator& locator, TMBRef<UDFDriver>* driver, TMBErrorRef* error);

    // Reads as many sectors as the buffer holds, from the first one on.
    virtual bool readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error);
    // The sectors a buffer holds; a buffer that ends inside a sector is a programming error.
    static uint32_t sectorCountOf(std::span<const uint8_t> buffer);
    // Gives up the file or device; reads fail afterwards.
    virtual void releaseDriver();
    void releaseResources() { releaseDriver(); }

    // Sectors of the medium; 0 when the driver cannot tell.
    virtual uint64_t mediumSectorCount() const { return 0; }
    virtual bool isBDMedia() const { return false; }
    virtual bool isDVDMedia() const { return false; }
    virtual bool isImgMedia() const { return false; }
    // The image file a driver reads; empty for a pipe or a drive.
    virtual std::string imgFilePath() const { return std::string(); }

    std::string className() const override { return "UDFDriver"; }
};
