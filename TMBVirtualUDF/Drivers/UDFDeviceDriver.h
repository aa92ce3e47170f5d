#pragma once
// Reads a BD or DVD in an optical drive through SCSI/MMC commands: checks that the drive is ready,
// keeps the disc's structures for the media queries, and reads with READ(10) under exclusive access
// taken after unmounting the disc.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "TMBValue.h"
#include "UDFDeviceDriverInfo.h"
#include "UDFDriver.h"
#include "UDFScsiTransport.h"

class UDFDeviceDriver : public UDFDriver {
public:
    static constexpr uint32_t maximumCommandSectors = 65535;  // READ(10) counts sectors in 16 bits
    static constexpr uint32_t transferTimeoutMilliseconds = 15000;
    static constexpr int unmountTimeoutSeconds = 20;

    // Opens a driver on the drive the transport reaches; false with an error when the drive cannot
    // be opened, holds no BD or DVD, or is not ready.
    static bool getDriverWithService(const TMBRef<UDFScsiTransport>& transport, bool isWritingAllowed,
                                     TMBRef<UDFDriver>* driver, TMBErrorRef* error);
    ~UDFDeviceDriver() override;

    using UDFDriver::readFromSector;
    bool readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error) override;
    void releaseDriver() override;

    bool checkDeviceReady(TMBErrorRef* error);
    bool unmountMedia(TMBErrorRef* error);
    bool getExclusiveAccess(TMBErrorRef* error);
    bool releaseExclusiveAccess(TMBErrorRef* error);
    // READ(10) or WRITE(10) of the sectors the buffer holds, in commands of at most
    // maximumCommandSectors (and the transport's limit).
    bool transferBuffer(std::span<uint8_t> buffer, uint32_t startingSector, bool isWrite, TMBErrorRef* error);
    // Sequential writing for a driver opened with writing allowed; null data ends writing.
    bool writeData(const TMBValue::Bytes* data, uint32_t sector, TMBErrorRef* error);

    bool isBDMedia() const override { return isBDMedia_; }
    bool isDVDMedia() const override { return isDVDMedia_; }
    bool canRead() const { return true; }
    bool canWrite() const { return canWrite_; }
    uint32_t nextWriteSector() const { return nextWriteSector_; }
    const std::string& mediaTypeDevice() const { return mediaTypeDevice_; }
    const std::string& physicalInterconnectDevice() const { return physicalInterconnectDevice_; }
    const std::string& vendorNameDevice() const { return vendorNameDevice_; }
    const std::string& productNameDevice() const { return productNameDevice_; }
    const std::string& productRevisionDevice() const { return productRevisionDevice_; }
    const UDFDeviceDriverInfo& info() const { return *info_; }

    // Media queries over the structures read by checkDeviceReady.
    bool isEncryptedDVD() const;
    uint32_t numberOfLayersDVD() const;
    uint32_t layer0SizeDVD() const;
    uint32_t layer1SizeDVD() const;
    bool isEncryptedBD() const;
    uint32_t numberOfLayersBD() const;
    uint32_t layer0SizeBD() const;
    uint32_t layer1SizeBD() const;

    std::string className() const override { return "UDFDeviceDriver"; }

private:
    UDFDeviceDriver() = default;
    bool initWithService(const TMBRef<UDFScsiTransport>& transport, bool isWritingAllowed, TMBErrorRef* error);
    bool readMediaKind(TMBErrorRef* error);
    void buildInformationForDevice();
    // Runs a command reading into the buffer; false when the call failed or the status is not GOOD.
    bool readStructure(std::span<const uint8_t> commandBlock, std::span<uint8_t> buffer, uint8_t& status);
    // One READ(10) or WRITE(10) of the whole sectors the buffer holds.
    bool transferCommand(std::span<uint8_t> buffer, uint32_t startingSector, bool isWrite, TMBErrorRef* error);
    std::string deviceName() const;
    bool isBDReadOnlyDisc() const;

    TMBRef<UDFScsiTransport> transport_;
    std::unique_ptr<UDFDeviceDriverInfo> info_;
    bool canWrite_ = false;
    uint32_t nextWriteSector_ = 0;
    bool isBDMedia_ = false;
    bool isDVDMedia_ = false;
    std::string mediaTypeDevice_;
    std::string physicalInterconnectDevice_;
    std::string vendorNameDevice_;
    std::string productNameDevice_;
    std::string productRevisionDevice_;
};
