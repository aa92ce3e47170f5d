#pragma once
// The SCSI transport of an optical drive on Linux: SG_IO on its device node, O_EXCL for exclusive
// use, udisks2 or umount for unmounting, sysfs for the transfer limit and the interconnect.
#include "UDFScsiTransport.h"
#include "UDFVolumeLocator.h"

class UDFLinuxScsiTransport : public UDFScsiTransport {
public:
    UDFLinuxScsiTransport(std::string devicePath, std::string blockName, UDFVolumeLocator locator);
    ~UDFLinuxScsiTransport() override;

    std::string devicePath() const override { return devicePath_; }
    OpenResult openDevice() override;
    int openExclusive() override;
    int closeExclusive() override;
    bool isExclusive() const override { return isExclusive_; }
    void closeDevice() override;
    Reply execute(std::span<const uint8_t> commandBlock, Direction direction, std::span<uint8_t> buffer,
                  uint32_t timeoutMilliseconds) override;
    uint32_t maximumTransferSectors() const override;
    std::string physicalInterconnect() const override;
    UnmountResult unmountDevice(int timeoutSeconds) override;

    std::string className() const override { return "UDFLinuxScsiTransport"; }

private:
    std::string devicePath_;
    std::string blockName_;
    UDFVolumeLocator locator_;
    int descriptor_ = -1;
    bool isExclusive_ = false;
};
