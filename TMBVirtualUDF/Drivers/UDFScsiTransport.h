#pragma once
// How the device driver reaches an optical drive: SCSI/MMC commands with their replies, shared or
// exclusive opening, and unmounting the disc. Linux uses SG_IO (UDFLinuxScsiTransport); tests use a
// transport with recorded replies.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "TMBObject.h"

class UDFScsiTransport : public TMBObject {
public:
    enum class Direction { none, fromDevice, toDevice };
    enum class UnmountResult { unmounted, noMedium, noTool, unknownDevice, refused };

    static constexpr uint8_t statusGood = 0;
    static constexpr uint8_t statusCheckCondition = 2;

    struct Reply {
        int callError = 0;       // errno of a call that could not run the command; 0 when it ran
        bool timedOut = false;   // the command did not end within its time-out
        uint16_t hostStatus = 0;    // transport-level failure (0: none)
        uint16_t driverStatus = 0;  // driver-level failure (0: none; sense data alone is not one)
        uint8_t status = statusGood;  // SCSI status
        uint32_t transferred = 0;     // bytes moved
        std::array<uint8_t, 32> sense{};
        uint8_t senseLength = 0;
    };
    struct OpenResult {
        int openError = 0;     // errno of opening the device node
        int commandError = 0;  // errno when the node takes no SCSI commands
    };

    // The device node ("/dev/sr0"), for messages.
    virtual std::string devicePath() const = 0;
    // Opens the device for commands without excluding others.
    virtual OpenResult openDevice() = 0;
    // Reopens the device exclusively (the disc must be unmounted); 0 or errno.
    virtual int openExclusive() = 0;
    // Gives up exclusive use (back to shared use); 0 or errno.
    virtual int closeExclusive() = 0;
    virtual bool isExclusive() const = 0;
    // Closes the device for good.
    virtual void closeDevice() = 0;
    // Runs one command (6 to 16 bytes) moving the buffer's bytes from or to the device.
    virtual Reply execute(std::span<const uint8_t> commandBlock, Direction direction, std::span<uint8_t> buffer,
                          uint32_t timeoutMilliseconds) = 0;
    // The most sectors one command may move.
    virtual uint32_t maximumTransferSectors() const = 0;
    // "USB", "ATAPI", "SCSI", or empty when unknown.
    virtual std::string physicalInterconnect() const = 0;
    // Unmounts every file system of the device, waiting at most the given time.
    virtual UnmountResult unmountDevice(int timeoutSeconds) = 0;

    std::string className() const override { return "UDFScsiTransport"; }
};
