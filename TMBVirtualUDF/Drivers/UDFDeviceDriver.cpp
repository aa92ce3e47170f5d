/*
 * Talks to an optical drive through SCSI command blocks and answers questions about the disc from
 * structures fetched while opening. Opening has a fixed order: open the device, find the media
 * kind, ask for the drive's names, then test readiness and read the structures for that kind.
 * Reads and writes share transferBuffer, which takes exclusive access on demand and splits
 * requests into commands. The transport reference doubles as the open state: releaseDriver clears
 * it and later transfers return an error, while the stored structures keep answering queries.
 */
#include "UDFDeviceDriver.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBShared.h"
#include "TMBVirtualUDFStrings.h"

namespace {
constexpr uint8_t testUnitReady = 0x00;
constexpr uint8_t inquiry = 0x12;
constexpr uint8_t read10 = 0x28;
constexpr uint8_t write10 = 0x2A;
constexpr uint8_t getConfiguration = 0x46;
constexpr uint8_t readDiscInformation = 0x51;
constexpr uint8_t readDiscStructure = 0xAD;  // READ DVD STRUCTURE / READ DISC STRUCTURE
constexpr uint32_t commandTimeoutMilliseconds = 15000;

// A 10-byte command block: operation code, a flag byte, a 32-bit address (or starting feature), a
// reserved byte, a 16-bit length (sectors or allocation bytes) and the control byte.
std::vector<uint8_t> tenByteCommand(uint8_t operation, uint8_t flags, uint32_t address, uint16_t length) {
    // The order of these calls is the wire format: reading 16 sectors from sector 0x100 gives 28
    // 00 00 00 01 00 00 00 10 00.
    TMBByteWriter command;
    command.u8(operation);
    command.u8(flags);
    command.u32(address);
    command.u8(0);
    command.u16(length);
    command.u8(0);
    return command.take();
}

// READ DISC STRUCTURE: operation code, media type, address, layer, format, allocation length,
// AGID and control.
std::vector<uint8_t> discStructureCommand(uint8_t mediaType, uint8_t format, uint16_t length) {
    TMBByteWriter command;
    command.u8(readDiscStructure);
    command.u8(mediaType);
    command.u32(0);
    command.u8(0);
    command.u8(format);
    command.u16(length);
    command.u16(0);
    return command.take();
}

// A 24-bit big-endian field of a structure the drive returned.
uint32_t bigEndian24At(std::span<const uint8_t> structure, std::size_t offset) {
    TMBByteReader reader(structure);
    reader.seek(offset);
    return reader.u24();
}

// Bytes outside printable ASCII become spaces before trimming, so zero padding is removed too,
// while a gap inside the text stays: 'A', 0, 'B', 0 becomes "A B".
std::string trimmedText(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t byte : bytes) text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    return text;
}

// Names of the MMC profiles of BD and DVD media.
std::string profileName(uint16_t profile) {
    switch (profile) {
        case 0x10: return "DVD-ROM";
        case 0x11: return "DVD-R";
        case 0x12: return "DVD-RAM";
        case 0x13: case 0x14: return "DVD-RW";
        case 0x15: case 0x16: return "DVD-R DL";
        case 0x1A: return "DVD+RW";
        case 0x1B: return "DVD+R";
        case 0x2A: return "DVD+RW DL";
        case 0x2B: return "DVD+R DL";
        case 0x40: return "BD-ROM";
        case 0x41: case 0x42: return "BD-R";
        case 0x43: return "BD-RE";
        // Profiles without a name of their own fall back to the family: 0x44 gives BD, 0x17 gives
        // DVD. readMediaKind has already refused other families.
        default: return (profile & 0xF0) == 0x40 ? "BD" : "DVD";
    }
}

bool isBDProfile(uint16_t profile) { return profile >= 0x40 && profile <= 0x4F; }
bool isDVDProfile(uint16_t profile) { return profile >= 0x10 && profile <= 0x2F; }
}

bool UDFDeviceDriver::getDriverWithService(const TMBRef<UDFScsiTransport>& transport, bool isWritingAllowed,
                                           TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    // The output is assigned only after initialisation succeeds. On failure the local reference is
    // dropped, and the destructor closes what was opened.
    TMBRef<UDFDeviceDriver> deviceDriver(new UDFDeviceDriver());
    if (!deviceDriver->initWithService(transport, isWritingAllowed, error)) return false;
    if (driver) *driver = deviceDriver;
    return true;
}

UDFDeviceDriver::~UDFDeviceDriver() { releaseDriver(); }

std::string UDFDeviceDriver::deviceName() const { return transport_ ? transport_->devicePath() : std::string(); }

bool UDFDeviceDriver::initWithService(const TMBRef<UDFScsiTransport>& transport, bool isWritingAllowed,
                                      TMBErrorRef* error) {
    if (!transport) TMB_FAIL("UDFDeviceDriver", "initWithService:isWritingAllowed:error:", "Media service cannot be nil");
    // Both members are set before the first step that returns an error, because the later steps,
    // deviceName and the destructor's cleanup rely on them.
    info_ = std::make_unique<UDFDeviceDriverInfo>();
    transport_ = transport;
    canWrite_ = isWritingAllowed;
    const UDFScsiTransport::OpenResult opened = transport_->openDevice();
    const auto& strings = TMBVirtualUDFStrings::table();
    if (opened.openError != 0)
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::driveUnopenable, deviceName(), opened.openError));
    if (opened.commandError != 0)
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::deviceNotScsi, deviceName(), opened.commandError));
    // The media kind must be known before checkDeviceReady, which chooses the structures by it.
    // The names fetched in between are optional and cannot make opening fail.
    if (!readMediaKind(error)) return false;
    buildInformationForDevice();
    return checkDeviceReady(error);
}

bool UDFDeviceDriver::readMediaKind(TMBErrorRef* error) {
    // GET CONFIGURATION, current profile only: the 8-byte header ends with the current profile.
    std::array<uint8_t, 8> header{};
    uint8_t status = 0;
    uint16_t profile = 0;
    // A failed command leaves profile at 0, which is in neither range, so it ends in the same
    // noBdOrDvd error as a CD.
    if (readStructure(tenByteCommand(getConfiguration, 0x01, 0, header.size()), header, status)) {
        TMBByteReader reader(header);
        reader.seek(6);
        profile = reader.u16();
    }
    isBDMedia_ = isBDProfile(profile);
    isDVDMedia_ = !isBDMedia_ && isDVDProfile(profile);
    if (!isBDMedia_ && !isDVDMedia_)
        return TMBShared::returnError(error, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::noBdOrDvd, deviceName(), profile));
    mediaTypeDevice_ = profileName(profile);
    return true;
}

void UDFDeviceDriver::buildInformationForDevice() {
    physicalInterconnectDevice_ = transport_->physicalInterconnect();
    std::array<uint8_t, 6> command{inquiry, 0, 0, 0, 36, 0};
    std::array<uint8_t, 36> data{};
    uint8_t status = 0;
    if (!readStructure(command, data, status)) return;
    TMBByteReader reader(data);
    // The reader moves on with each call, so order matters: vendor at bytes 8 to 15, product at 16
    // to 31, revision at 32 to 35.
    reader.seek(8);
    vendorNameDevice_ = trimmedText(reader.bytes(8));
    productNameDevice_ = trimmedText(reader.bytes(16));
    productRevisionDevice_ = trimmedText(reader.bytes(4));
}

// Callers must go by the result and not by status: a time-out or a host error gives false even if
// status reads GOOD. A reply shorter than the buffer counts as success here, unlike in
// transferCommand.
bool UDFDeviceDriver::readStructure(std::span<const uint8_t> commandBlock, std::span<uint8_t> buffer, uint8_t& status) {
    const UDFScsiTransport::Reply reply =
        transport_->execute(commandBlock, UDFScsiTransport::Direction::fromDevice, buffer, commandTimeoutMilliseconds);
    status = reply.status;
    return reply.callError == 0 && !reply.timedOut && reply.hostStatus == 0 && reply.driverStatus == 0 &&
           reply.status == UDFScsiTransport::statusGood;
}

// Tests readiness, then fills info_ for the media kind that readMediaKind stored. The first
// failure reported ends the method, so a false result can leave info_ partly filled.
bool UDFDeviceDriver::checkDeviceReady(TMBErrorRef* error) {
    const auto& strings = TMBVirtualUDFStrings::table();
    const std::array<uint8_t, 6> ready{testUnitReady, 0, 0, 0, 0, 0};
    const UDFScsiTransport::Reply reply =
        transport_->execute(ready, UDFScsiTransport::Direction::none, {}, commandTimeoutMilliseconds);
    if (reply.callError != 0) return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::driveReadinessUnknown, deviceName(), reply.callError));
    if (reply.status != UDFScsiTransport::statusGood)
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::driveNotReady, deviceName(), reply.status));
    uint8_t status = 0;
    if (isDVDMedia_) {
        if (!readStructure(discStructureCommand(0, 0, UDFDeviceDriverInfo::physicalFormatLength),
                           info_->dvdPhysicalFormat, status))
            return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::dvdPhysicalFormatUnreadable, deviceName(), status));
        if (!readStructure(discStructureCommand(0, 1, UDFDeviceDriverInfo::copyrightLength), info_->dvdCopyright, status))
            return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::dvdCopyrightUnreadable, deviceName(), status));
        if (!readStructure(tenByteCommand(readDiscInformation, 0, 0, UDFDeviceDriverInfo::discInformationLength),
                           info_->dvdDiscInformation, status))
            return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::discInformationUnreadable, deviceName(), status));
    } else if (isBDMedia_) {
        // The reply is larger than what is kept, so it lands in a temporary buffer from which two
        // units are copied.
        std::vector<uint8_t> structure(UDFDeviceDriverInfo::bdDiscStructureLength);
        if (!readStructure(discStructureCommand(1, 0, UDFDeviceDriverInfo::bdDiscStructureLength), structure, status))
            return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::bdDiscInformationUnreadable, deviceName(), status));
        // A 4-byte header, then one disc information unit per layer.
        TMBByteReader units(structure);
        // Layer 0 takes bytes 4 to 67 and layer 1 bytes 68 to 131. The second copy also happens on
        // a single-layer disc, where layer1SizeBD ignores it.
        units.seek(4);
        std::ranges::copy(units.bytes(info_->layer_0.bytes.size()), info_->layer_0.bytes.begin());
        std::ranges::copy(units.bytes(info_->layer_1.bytes.size()), info_->layer_1.bytes.begin());
    }
    return true;
}

// Only the unmounted result gives true. An empty drive is an error as well, so getExclusiveAccess
// stops there.
bool UDFDeviceDriver::unmountMedia(TMBErrorRef* error) {
    const auto& strings = TMBVirtualUDFStrings::table();
    switch (transport_->unmountDevice(unmountTimeoutSeconds)) {
        case UDFScsiTransport::UnmountResult::unmounted: return true;
        case UDFScsiTransport::UnmountResult::noMedium: return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::noDiscToUnmount, deviceName()));
        case UDFScsiTransport::UnmountResult::noTool: return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::noUnmountTool, deviceName()));
        case UDFScsiTransport::UnmountResult::unknownDevice: return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::notBlockDevice, deviceName(), deviceName()));
        case UDFScsiTransport::UnmountResult::refused: break;
    }
    return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::unmountRefused, deviceName()));
}

// Returns at once while access is held, so a run of transfers unmounts the disc just once.
// Otherwise unmounting has to come before the exclusive open. Access then lasts until
// releaseExclusiveAccess, which releaseDriver also calls.
bool UDFDeviceDriver::getExclusiveAccess(TMBErrorRef* error) {
    if (transport_->isExclusive()) return true;
    if (!unmountMedia(error)) return false;
    const int failure = transport_->openExclusive();
    if (failure == 0) return true;
    const auto& strings = TMBVirtualUDFStrings::table();
    // These codes mean that the device node or the device behind it is missing, as when a drive is
    // unplugged meanwhile.
    if (failure == ENOENT || failure == ENODEV || failure == ENXIO)
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::driveGone, deviceName()));
    return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::exclusiveUseRefused, deviceName(), failure));
}

// Holding no access counts as success, so a second call, or one after releaseDriver, returns true.
bool UDFDeviceDriver::releaseExclusiveAccess(TMBErrorRef* error) {
    if (!transport_ || !transport_->isExclusive()) return true;
    const int failure = transport_->closeExclusive();
    if (failure == 0) return true;
    return TMBShared::returnError(error, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::exclusiveUseNotReleased, deviceName(), failure));
}

// An empty buffer sends no transfer command but still takes exclusive access, unmounting the disc
// if needed. When a later command fails, the earlier ones have already taken effect.
bool UDFDeviceDriver::transferBuffer(std::span<uint8_t> buffer, uint32_t startingSector, bool isWrite,
                                     TMBErrorRef* error) {
    uint32_t sectorCount = sectorCountOf(buffer);
    if (!transport_) return TMBShared::returnError(error, TMBVirtualUDFStrings::table().text(TMBVirtualUDFMessage::driveReleased));
    if (!getExclusiveAccess(error)) return false;
    // Added in 64 bits, since a 32-bit sum would wrap. Two sectors from 0xFFFFFFFE reach exactly
    // 0x100000000 and pass; three do not.
    if (uint64_t{startingSector} + sectorCount > 0x100000000ULL)
        return TMBShared::returnError(error, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::sectorsNotAddressable, deviceName(), sectorCount,
                                                                                  startingSector));
    // At least 1, because a transport limit of 0 would keep the loop from advancing. With a limit
    // of 65535, 150000 sectors go out as 65535, 65535 and 18930.
    const uint32_t limit = std::max<uint32_t>(1, std::min(maximumCommandSectors, transport_->maximumTransferSectors()));
    std::span<uint8_t> bytes = buffer;
    while (sectorCount > 0) {
        const uint32_t count = std::min(sectorCount, limit);
        const std::size_t length = uint64_t{count} * sectorSize;
        if (!transferCommand(bytes.first(length), startingSector, isWrite, error)) return false;
        bytes = bytes.subspan(length);
        // This wraps to 0 after the last addressable sector, without effect, because sectorCount
        // reaches 0 in the same pass.
        startingSector += count;
        sectorCount -= count;
    }
    return true;
}

// The checks run from the call itself through time-out, driver and host to the SCSI status, so an
// outer failure is reported before inner values are looked at.
bool UDFDeviceDriver::transferCommand(std::span<uint8_t> buffer, uint32_t startingSector, bool isWrite,
                                      TMBErrorRef* error) {
    const auto& strings = TMBVirtualUDFStrings::table();
    // Fits 16 bits because transferBuffer passes at most maximumCommandSectors; 65536 would turn
    // into 0.
    const auto sectorCount = static_cast<uint16_t>(buffer.size() / sectorSize);
    const auto length = static_cast<uint32_t>(buffer.size());
    const UDFScsiTransport::Reply reply = transport_->execute(
        tenByteCommand(isWrite ? write10 : read10, 0, startingSector, sectorCount),
        isWrite ? UDFScsiTransport::Direction::toDevice : UDFScsiTransport::Direction::fromDevice, buffer,
        transferTimeoutMilliseconds);
    if (reply.callError != 0) return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::commandNotRun, deviceName(), reply.callError));
    if (reply.timedOut) return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::readTimedOut, deviceName(), startingSector));
    if (reply.driverStatus != 0)
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::driverFailure, deviceName(), reply.driverStatus));
    if (reply.hostStatus != 0) return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::commandNotCompleted, deviceName(), reply.hostStatus));
    if (reply.status != UDFScsiTransport::statusGood) {
        // Fixed-format sense data: key in byte 2, additional sense code and qualifier in 12 and 13.
        const bool hasSense = reply.senseLength >= 14;
        // Byte 13 is read here, hence the minimum of 14 sense bytes; with fewer, key, code and
        // qualifier are reported as 0.
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::transferFailed, deviceName(), startingSector, reply.status,
                                                            hasSense ? reply.sense[2] & 0x0F : 0, hasSense ? reply.sense[12] : 0,
                                                            hasSense ? reply.sense[13] : 0));
    }
    // GOOD status alone does not prove that the whole buffer moved.
    if (reply.transferred != length)
        return TMBShared::returnError(error, strings.format(TMBVirtualUDFMessage::shortTransfer, deviceName(), reply.transferred, length));
    return true;
}

bool UDFDeviceDriver::readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error) {
    return transferBuffer(buffer, sector, false, error);
}

// Writes upwards from sector 0 without gaps: 65536 bytes at sector 0 move nextWriteSector_ to 32,
// where the next call must start. After null data has ended writing, another call is a programming
// error.
bool UDFDeviceDriver::writeData(const TMBValue::Bytes* data, uint32_t sector, TMBErrorRef* error) {
    if (!canWrite_) TMB_FAIL("UDFDeviceDriver", "writeData:toSector:error:", "Driver is not configured for writing");
    if (!data) {
        canWrite_ = false;
        return true;
    }
    if (sector != nextWriteSector_) TMB_FAIL("UDFDeviceDriver", "writeData:toSector:error:", "Write must be sequential");
    if (data->size() % sectorSize != 0)
        TMB_FAIL("UDFDeviceDriver", "writeData:toSector:error:", "Write buffer must be multiple of whole sectors");
    const auto sectors = static_cast<uint32_t>(data->size() / sectorSize);
    // Writing only reads from the buffer.
    if (!transferBuffer(std::span<uint8_t>(const_cast<uint8_t*>(data->data()), data->size()), sector, true, error))
        return false;
    // Advanced only after the whole transfer, so after an error the same starting sector is still
    // expected, even if part of the data was written.
    nextWriteSector_ += sectors;
    return true;
}

// The destructor calls this too, so a second call must do nothing; the null transport ensures
// that. Exclusive access is given back while the transport is still open, and an error from it is
// dropped.
void UDFDeviceDriver::releaseDriver() {
    if (!transport_) return;
    releaseExclusiveAccess(nullptr);
    transport_->closeDevice();
    transport_ = nullptr;
}

// Byte 4 is the first after the 4-byte header. On a BD the array stays zeroed and the answer is
// false.
bool UDFDeviceDriver::isEncryptedDVD() const { return info_->dvdCopyright[4] == 1; }

// Bits 5 and 6 hold the layer count less one, so 0x21 means 2 layers. The zeroed structure of a BD
// also gives 1, so check isDVDMedia first.
uint32_t UDFDeviceDriver::numberOfLayersDVD() const { return ((info_->dvdPhysicalFormat[6] >> 5) & 0x03) + 1u; }

// The physical format (behind its 4-byte header): start sector at 9, end sector at 13 and end sector
// of layer 0 at 17, each in the low 24 bits of a 32-bit field.
uint32_t UDFDeviceDriver::layer0SizeDVD() const {
    const std::span<const uint8_t> format = info_->dvdPhysicalFormat;
    // With more than one layer the field at 13 no longer ends layer 0, so 17 is used. Both ends
    // count: 0x030000 to 0x0300FF is 0x100 sectors.
    const uint32_t end = numberOfLayersDVD() == 1 ? bigEndian24At(format, 13) : bigEndian24At(format, 17);
    return end + 1 - bigEndian24At(format, 9);
}

uint32_t UDFDeviceDriver::layer1SizeDVD() const {
    const std::span<const uint8_t> format = info_->dvdPhysicalFormat;
    if (numberOfLayersDVD() == 1) return 0;
    // Layer 1 is taken to start at 0xFFFFFF minus layer 0's end. With ends 0x22FFFF and 0xFCFFFF
    // it starts at 0xDD0000 and has 0x200000 sectors.
    return bigEndian24At(format, 13) + 1 + bigEndian24At(format, 17) - 0xFFFFFF;
}

// On a DVD layer_0 stays zeroed, so this is false and the BD queries built on it give false or 0.
bool UDFDeviceDriver::isBDReadOnlyDisc() const { return info_->layer_0.disc_type_id()[2] == 'O'; }

// Goes by the disc type alone: a read-only BD counts as encrypted, a recordable one does not.
bool UDFDeviceDriver::isEncryptedBD() const { return isBDReadOnlyDisc(); }

uint32_t UDFDeviceDriver::numberOfLayersBD() const { return isBDReadOnlyDisc() ? info_->layer_0.di_units_per_block() : 0; }

uint32_t UDFDeviceDriver::layer0SizeBD() const {
    if (!isBDReadOnlyDisc()) return 0;
    const UDFBDDiscInformationUnit& unit = info_->layer_0;
    // A single layer is counted from sector 0x100000, so a last address of 0x1000FF gives 0x100
    // sectors. With more layers the end comes from the LAU field instead.
    return unit.di_units_per_block() == 1 ? unit.last_user_data_address() - 0xFFFFF : unit.data_zone_allocation_LAU() - 0xFFFFE;
}

uint32_t UDFDeviceDriver::layer1SizeBD() const {
    if (numberOfLayersBD() < 2) return 0;
    // The end is stored in layer 0's unit, the start in layer 1's: 0x1EFFFFF and 0x1E00000 give
    // 0x100000 sectors.
    return info_->layer_0.last_user_data_address() + 1 - info_->layer_1.data_zone_allocation_FAU();
}
