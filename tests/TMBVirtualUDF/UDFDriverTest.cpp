/*
 * Checks how disc sectors reach a caller through one driver interface, whether they come from an
 * image file, a pipe or an optical drive. Helpers fill or answer sectors with their own number, so
 * a test can tell which sector a read delivered. The factory tests lay out a mount table and a
 * sysfs tree in a temporary folder and see which driver a path gets. The drive tests replace the
 * hardware by a transport that records command blocks and plays back replies, set up before the
 * driver is opened because opening already sends commands. Failures of the medium are expected as
 * returned errors, while misuse such as a partial sector is expected to throw.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "TMBFailure.h"
#include "UDFDeviceDriver.h"
#include "UDFImageDriver.h"
#include "UDFTestImages.h"
#include "UDFVolumeLocator.h"

namespace fs = std::filesystem;

namespace {
// Accepts a null error too, so it can be streamed into an assertion whether or not the call set
// one.
std::string message(const TMBErrorRef& error) { return error ? error->localizedDescription() : "no error"; }

// Repeats the sector number in every 4-byte word of the sector, in the machine's own byte order,
// which is also how sectorNumberIn reads it back.
std::vector<uint8_t> numberedSectors(uint32_t count) {
    // Widening count first makes the multiplication run in size_t, so a large count does not wrap
    // at 32 bits.
    std::vector<uint8_t> bytes(std::size_t{count} * 2048);
    for (uint32_t s = 0; s < count; ++s)
        for (uint32_t i = 0; i < 2048; i += 4) std::memcpy(&bytes[std::size_t{s} * 2048 + i], &s, 4);
    return bytes;
}

// The first count sectors of a buffer.
std::span<uint8_t> sectors(std::vector<uint8_t>& buffer, uint32_t count) {
    // The buffer must hold at least count sectors, because first() does not check its argument.
    return std::span(buffer).first(std::size_t{count} * UDFDriver::sectorSize);
}

// Looks at the first word alone. Copying it out avoids reading a uint32_t through a byte pointer
// that may not be aligned.
uint32_t sectorNumberIn(const uint8_t* sector) {
    uint32_t number;
    std::memcpy(&number, sector, 4);
    return number;
}
}  // namespace

// Covers the image driver's whole life: opening, reading, running past the end, misuse, release
// and the failures to open.
TEST(UDFImageDriver, ReadsSectorsAndNamesTheImageWhenItCannot) {
    UDFTestImages::TemporaryFile file = UDFTestImages::temporaryFile(numberedSectors(40), "image-driver");
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    ASSERT_TRUE(UDFImageDriver::getDriverForImageFile(file.path(), false, &driver, &error));
    EXPECT_TRUE(driver->isImgMedia());
    EXPECT_EQ(driver->imgFilePath(), file.path());
    EXPECT_EQ(driver->mediumSectorCount(), 40u);
    std::vector<uint8_t> buffer(5 * 2048);
    ASSERT_TRUE(driver->readFromSector(7, sectors(buffer, 5), &error));
    for (uint32_t s = 0; s < 5; ++s) EXPECT_EQ(sectorNumberIn(&buffer[s * 2048]), 7 + s);
    // The image ends with sector 39, so three sectors from 38 would need sector 40. The read fails
    // as a whole, and the message names the range asked for, not the part that is absent.
    EXPECT_FALSE(driver->readFromSector(38, sectors(buffer, 3), &error));
    EXPECT_EQ(message(error), "The image \"" + file.path() + "\" could not be read at sectors 38 to 40.");
    // 100 bytes are no multiple of 2048. That is a caller's mistake, so it throws and does not
    // fill in the error.
    EXPECT_THROW(driver->readFromSector(0, std::span(buffer).first(100), &error), TMBInternalInconsistency)
        << "a buffer ending inside a sector";
    // Reading a released image driver counts as misuse and throws. The device driver differs here:
    // after its release it returns an error.
    driver->releaseResources();
    EXPECT_THROW(driver->readFromSector(0, sectors(buffer, 1), &error), TMBInternalInconsistency);

    // The second argument asks for write access, which an image file is refused although it exists
    // and was readable above.
    EXPECT_FALSE(UDFImageDriver::getDriverForImageFile(file.path(), true, &driver, &error));
    EXPECT_EQ(message(error), "The image \"" + file.path() + "\" cannot be opened for writing.");
    EXPECT_FALSE(UDFImageDriver::getDriverForImageFile("/nonexistent.iso", false, &driver, &error));
    EXPECT_EQ(message(error), "The image \"/nonexistent.iso\" could not be opened: No such file or directory.");
    // The base class has no source of sectors, so a direct read throws even with no place to put
    // an error.
    EXPECT_THROW(TMBMake<UDFDriver>()->readFromSector(0, sectors(buffer, 1), nullptr), TMBInternalInconsistency);
}

// A pipe cannot seek, so the driver has to track its position: it reads past unwanted sectors to
// go forward and must refuse to go back.
TEST(UDFImageDriver, PipeReadsForwardOnly) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::vector<uint8_t> bytes = numberedSectors(8);
    // All 16384 bytes are written before anything reads. This relies on the pipe's capacity, 65536
    // bytes by default on Linux; a larger image would block here for good.
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Without closing the write end, the read past the end below would wait for more data and
    // never see the end of the file.
    close(ends[1]);
    TMBRef<UDFDriver> driver;
    ASSERT_TRUE(UDFImageDriver::getDriverForImagePipe(ends[0], false, &driver, nullptr));
    EXPECT_TRUE(driver->imgFilePath().empty());
    std::vector<uint8_t> buffer(2 * 2048);
    ASSERT_TRUE(driver->readFromSector(3, sectors(buffer, 2), nullptr)) << "skips sectors 0 to 2";
    EXPECT_EQ(sectorNumberIn(&buffer[0]), 3u);
    EXPECT_EQ(sectorNumberIn(&buffer[2048]), 4u);
    TMBErrorRef error;
    // After sectors 3 and 4 the pipe stands at 5, so sector 1 is gone.
    EXPECT_FALSE(driver->readFromSector(1, sectors(buffer, 1), &error)) << "behind the pipe's position";
    EXPECT_NE(message(error).find("(pipe)"), std::string::npos);
    // The refused read must not have consumed anything: 5 and 6 are skipped and 7, the last
    // sector, is still there.
    EXPECT_TRUE(driver->readFromSector(7, sectors(buffer, 1), nullptr));
    EXPECT_FALSE(driver->readFromSector(8, sectors(buffer, 1), nullptr)) << "past the end";
}

namespace {
// A system described by files: a mount table and a sysfs tree in a temporary folder; the loop
// device node is the machine's own (only its numbers are used).
class UDFDriverFactoryTest : public testing::Test {
protected:
    void SetUp() override {
        struct stat status;
        // The real node supplies the device numbers used below. A skip here leaves base empty,
        // which TearDown relies on.
        if (stat("/dev/loop0", &status) != 0 || !S_ISBLK(status.st_mode)) GTEST_SKIP() << "no /dev/loop0 block device";
        // The process number keeps test processes running side by side out of each other's folder;
        // the removal below clears what an earlier process with the same number left.
        base = fs::temp_directory_path() / ("tamber-locator-" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "sys/dev/block");
        fs::create_directories(base / "sys/class/block/loop0");
        fs::create_directories(base / "mnt/disc one");
        // The link is named major:minor, as in sysfs, and leads from a device number to the
        // device's folder. Its target is relative to sys/dev/block, so two steps up reach sys.
        fs::create_directory_symlink("../../class/block/loop0",
                                     base / "sys/dev/block" / (std::to_string(major(status.st_rdev)) + ":" +
                                                               std::to_string(minor(status.st_rdev))));
        image = UDFTestImages::temporaryFile(numberedSectors(4), "backing");
        // The mount table writes a space in a path as octal \040, so "disc one" only matches if
        // the locator decodes it. The temporary stream closes at the end of the statement, which
        // puts the text on disk before a test reads it.
        std::ofstream(base / "mountinfo") << "22 28 0:21 / /proc rw - proc proc rw\n"
                                          << "40 28 7:0 / " << (base / "mnt/disc\\040one").string()
                                          << " ro,relatime shared:1 - udf /dev/loop0 ro\n";
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp as well; base is then empty and there is nothing to
        // remove.
        if (!base.empty()) fs::remove_all(base);
    }
    // An attribute may contain a folder, as in "loop/backing_file", so the parent is created
    // first. The value ends in a newline, as the kernel writes it, which the reader must strip.
    void setAttribute(const std::string& attribute, const std::string& value) {
        fs::create_directories((base / "sys/class/block/loop0" / attribute).parent_path());
        std::ofstream(base / "sys/class/block/loop0" / attribute) << value << "\n";
    }
    // Builds a new locator for each call, so attributes set earlier in the test are seen.
    UDFVolumeLocator locator() const { return UDFVolumeLocator((base / "mountinfo").string(), (base / "sys").string()); }
    // The result has three outcomes: false for an error, true with a driver, and true with a null
    // driver when the path is to be read as a folder.
    bool driverFor(const std::string& path, TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
        return UDFDriver::getDriverForVolume(path, false, locator(), driver, error);
    }
    fs::path base;
    UDFTestImages::TemporaryFile image;
};
}  // namespace

TEST_F(UDFDriverFactoryTest, MountedLoopImageIsReadFromItsBackingFile) {
    setAttribute("loop/backing_file", image.path());
    // The caller passes a real space where the table holds \040.
    EXPECT_EQ(locator().mountSourceForPath((base / "mnt/disc one").string()), "/dev/loop0");
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    ASSERT_TRUE(driverFor((base / "mnt/disc one").string(), &driver, &error)) << message(error);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->imgFilePath(), image.path());
    // Naming the device node directly must lead to the same backing file as naming its mount
    // point.
    ASSERT_TRUE(driverFor("/dev/loop0", &driver, &error));
    EXPECT_EQ(driver->imgFilePath(), image.path());
}

TEST_F(UDFDriverFactoryTest, FoldersPartitionsAndPlainFiles) {
    // Starts with a driver in place, so the null check after the first call proves that the call
    // clears the old one.
    TMBRef<UDFDriver> driver = TMBMake<UDFDriver>();
    TMBErrorRef error;
    EXPECT_TRUE(driverFor(base.string(), &driver, &error));
    EXPECT_FALSE(driver) << "a folder that is no mount point";
    // Both attributes are set on purpose: the partition mark has to win over the backing file that
    // would otherwise give an image driver.
    setAttribute("partition", "1");
    setAttribute("loop/backing_file", image.path());
    EXPECT_TRUE(driverFor((base / "mnt/disc one").string(), &driver, &error));
    EXPECT_FALSE(driver) << "a mounted partition is read as a folder";
    EXPECT_TRUE(driverFor(image.path(), &driver, &error));
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->imgFilePath(), image.path());
    // A path that does not exist is no error at this level; it yields true and no driver.
    EXPECT_TRUE(driverFor("/nonexistent/path", &driver, &error));
    EXPECT_FALSE(driver);
}

TEST_F(UDFDriverFactoryTest, OpticalDriveGetsADeviceDriver) {
    // The loop device posing as a drive: it opens, but takes no SCSI commands.
    setAttribute("device/type", "5");
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    // A failed result shows that the device driver was tried: the image and folder routes would
    // have returned true.
    EXPECT_FALSE(driverFor((base / "mnt/disc one").string(), &driver, &error));
    EXPECT_NE(message(error).find("The device /dev/loop0 does not take SCSI commands"), std::string::npos) << message(error);
}

namespace {
// A drive answering from recorded replies; every command block is kept.
class RecordedTransport : public UDFScsiTransport {
public:
    using Handler = std::function<Reply(std::span<const uint8_t>, uint8_t*, uint32_t)>;

    std::string devicePath() const override { return "/dev/sr9"; }
    OpenResult openDevice() override { return openResult; }
    // Returns 0 or an errno value, as the driver expects from a real opening. A failed attempt is
    // counted too but leaves the exclusive flag unset.
    int openExclusive() override {
        if (exclusiveError == 0) exclusive = true;
        ++exclusiveOpenings;
        return exclusiveError;
    }
    int closeExclusive() override {
        exclusive = false;
        return 0;
    }
    bool isExclusive() const override { return exclusive; }
    void closeDevice() override { closed = true; }
    // Records the command before looking for a handler, so commandsOf also finds commands nobody
    // answers. The first byte, the operation code, picks the handler.
    Reply execute(std::span<const uint8_t> command, Direction, std::span<uint8_t> buffer, uint32_t) override {
        commands.emplace_back(command.begin(), command.end());
        auto handler = handlers.find(command[0]);
        // An unanswered command gets a default reply, which the driver takes as success; TEST UNIT
        // READY (0x00) passes this way on the standard drive.
        if (handler == handlers.end()) return Reply{};
        return handler->second(command, buffer.data(), static_cast<uint32_t>(buffer.size()));
    }
    uint32_t maximumTransferSectors() const override { return maximumSectors; }
    std::string physicalInterconnect() const override { return "USB"; }
    UnmountResult unmountDevice(int) override {
        ++unmounts;
        return unmountResult;
    }

    // Replies with the bytes given, whole transfer.
    void answer(uint8_t operation, std::vector<uint8_t> bytes) {
        // The bytes are captured by value because the handler runs long after the argument has
        // gone.
        handlers[operation] = [bytes](std::span<const uint8_t>, uint8_t* buffer, uint32_t length) {
            // Copies no more than either side holds; a short answer leaves the rest of the buffer
            // as it was.
            std::memcpy(buffer, bytes.data(), std::min<std::size_t>(length, bytes.size()));
            Reply reply;
            // Claims the whole length even when fewer bytes were copied, so that a short recorded
            // answer is not taken for a short transfer.
            reply.transferred = length;
            return reply;
        };
    }
    // Plays back the reply as it stands and leaves the buffer untouched.
    void fail(uint8_t operation, Reply reply) {
        handlers[operation] = [reply](std::span<const uint8_t>, uint8_t*, uint32_t) { return reply; };
    }
    // Keeps the order in which the commands were sent, so tests can index the result.
    std::vector<std::vector<uint8_t>> commandsOf(uint8_t operation) const {
        std::vector<std::vector<uint8_t>> found;
        for (const auto& command : commands)
            if (command[0] == operation) found.push_back(command);
        return found;
    }

    OpenResult openResult;
    int exclusiveError = 0;
    int exclusiveOpenings = 0;
    bool exclusive = false;
    bool closed = false;
    int unmounts = 0;
    UnmountResult unmountResult = UnmountResult::unmounted;
    // The largest count the 16-bit length field of READ(10) can hold, so by default the transport
    // adds no limit of its own.
    uint32_t maximumSectors = 65535;
    std::map<uint8_t, Handler> handlers;
    std::vector<std::vector<uint8_t>> commands;
};

// Writes the low width bytes of value, most significant first: 0xFCFFFF with width 3 becomes FC FF
// FF. Higher bytes are dropped, and the vector must already reach offset + width.
void putBE(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// The 8-byte header of a GET CONFIGURATION reply, with the current profile in bytes 6 and 7.
std::vector<uint8_t> configuration(uint16_t profile) {
    std::vector<uint8_t> header(8);
    putBE(header, 6, profile, 2);
    return header;
}

// Standard INQUIRY data: vendor in bytes 8 to 15, product in 16 to 31, revision in 32 to 35,
// padded with spaces.
std::vector<uint8_t> inquiry() {
    std::vector<uint8_t> data(36, ' ');
    std::memcpy(&data[8], "PIONEER ", 8);
    std::memcpy(&data[16], "BD-RW   BDR-209D", 16);
    std::memcpy(&data[32], "1.50", 4);
    return data;
}

// A dual-layer BD-ROM: disc information units of both layers behind the 4-byte header.
std::vector<uint8_t> dualLayerBD() {
    // 4-byte header plus 4094 bytes, in total the 0x1002 bytes the driver asks for.
    std::vector<uint8_t> structure(4098);
    for (int layer = 0; layer < 2; ++layer) {
        // Units are 64 bytes long, so they start at bytes 4 and 68.
        const std::size_t unit = 4 + 64 * layer;
        structure[unit] = 'D';
        structure[unit + 1] = 'I';
        // Gives 0x10 for layer 0 and 0x11 for layer 1.
        structure[unit + 3] = static_cast<uint8_t>(2 << 3 | layer);
        std::memcpy(&structure[unit + 8], "BDO", 3);
    }
    putBE(structure, 4 + 20, 0x00C4A000, 4);       // layer 0 last user data address
    putBE(structure, 4 + 28, 0x00D4A0FE, 4);       // layer 0 data zone LAU
    putBE(structure, 4 + 64 + 24, 0x00BB5F00, 4);  // layer 1 data zone FAU
    return structure;
}

// A drive with a readable dual-layer disc, on which the tests build: answering an operation again
// replaces the reply set here.
TMBRef<RecordedTransport> bluRayDrive() {
    TMBRef<RecordedTransport> transport = TMBMake<RecordedTransport>();
    transport->answer(0x46, configuration(0x40));
    transport->answer(0x12, inquiry());
    transport->answer(0xAD, dualLayerBD());
    transport->handlers[0x28] = [](std::span<const uint8_t> command, uint8_t* buffer, uint32_t length) {
        // Bytes 2 to 5 hold the start sector, most significant first: 00 00 03 E8 is 1000. Each
        // byte is widened before it is shifted.
        const uint32_t start = uint32_t{command[2]} << 24 | uint32_t{command[3]} << 16 | uint32_t{command[4]} << 8 | command[5];
        // The sector count comes from the buffer and not from the command's length field, so tests
        // that care about that field compare the command bytes themselves.
        for (uint32_t s = 0; s < length / 2048; ++s) {
            const uint32_t number = start + s;
            std::memcpy(buffer + std::size_t{s} * 2048, &number, 4);
        }
        UDFScsiTransport::Reply reply;
        reply.transferred = length;
        return reply;
    };
    return transport;
}

// Opens without write access and gives null on failure, so callers can test the pointer alone; the
// error is optional.
TMBRef<UDFDeviceDriver> openDrive(const TMBRef<RecordedTransport>& transport, TMBErrorRef* error = nullptr) {
    TMBRef<UDFDriver> driver;
    if (!UDFDeviceDriver::getDriverWithService(transport, false, &driver, error)) return nullptr;
    return TMBCast<UDFDeviceDriver>(driver);
}
}  // namespace

TEST(UDFDeviceDriver, BluRayDiscIsCheckedAndMeasured) {
    TMBRef<RecordedTransport> transport = bluRayDrive();
    TMBErrorRef error;
    TMBRef<UDFDeviceDriver> driver = openDrive(transport, &error);
    ASSERT_TRUE(driver) << message(error);
    EXPECT_TRUE(driver->isBDMedia());
    EXPECT_FALSE(driver->isDVDMedia());
    EXPECT_EQ(driver->mediaTypeDevice(), "BD-ROM");
    // The padding behind the vendor name is trimmed, while the spaces inside the product name
    // below stay.
    EXPECT_EQ(driver->vendorNameDevice(), "PIONEER");
    EXPECT_EQ(driver->productNameDevice(), "BD-RW   BDR-209D");
    EXPECT_EQ(driver->productRevisionDevice(), "1.50");
    EXPECT_EQ(driver->physicalInterconnectDevice(), "USB");
    // Byte 1 selects BD, byte 7 asks for format 0, and bytes 8 and 9 hold the length 0x1002, which
    // is 4098.
    const std::vector<uint8_t> structureCommand = {0xAD, 0x01, 0, 0, 0, 0, 0, 0x00, 0x10, 0x02, 0, 0};
    ASSERT_EQ(transport->commandsOf(0xAD).size(), 1u);
    EXPECT_EQ(transport->commandsOf(0xAD)[0], structureCommand);
    EXPECT_EQ(transport->commandsOf(0x00).size(), 1u) << "TEST UNIT READY";
    EXPECT_TRUE(driver->isEncryptedBD());
    EXPECT_EQ(driver->numberOfLayersBD(), 2u);
    // Comes to 0xC4A100.
    EXPECT_EQ(driver->layer0SizeBD(), 0x00D4A0FEu - 0xFFFFE);
    // Layer 1 ends at the last user data address, which is stored in the unit of layer 0. Both
    // ends count, hence the 1: 0xC4A000 - 0xBB5F00 + 1 = 0x94101.
    EXPECT_EQ(driver->layer1SizeBD(), 0x00C4A000u + 1 - 0x00BB5F00);
    EXPECT_EQ(transport->unmounts, 0) << "nothing is unmounted before the first read";
}

TEST(UDFDeviceDriver, DVDStructuresGiveLayerSizes) {
    TMBRef<RecordedTransport> transport = bluRayDrive();
    transport->answer(0x46, configuration(0x15));
    std::vector<uint8_t> physical(2052);
    // Bits 5 and 6 hold the number of layers less one, so 0x20 means 1 + 1.
    physical[6] = 0x20;                      // two layers
    putBE(physical, 9, 0x030000, 3);          // start of the data area
    putBE(physical, 13, 0xFCFFFF, 3);         // end of the data area
    putBE(physical, 17, 0x1D0000, 3);         // end in layer 0
    std::vector<uint8_t> copyright(8);
    // A protection type other than 0 in this byte makes the disc count as encrypted.
    copyright[4] = 1;
    // Both structures share one operation code; the format in byte 7 tells them apart.
    transport->handlers[0xAD] = [physical, copyright](std::span<const uint8_t> command, uint8_t* buffer, uint32_t length) {
        const std::vector<uint8_t>& source = command[7] == 0 ? physical : copyright;
        std::memcpy(buffer, source.data(), std::min<std::size_t>(length, source.size()));
        UDFScsiTransport::Reply reply;
        reply.transferred = length;
        return reply;
    };
    transport->answer(0x51, std::vector<uint8_t>(34, 0));
    TMBErrorRef error;
    TMBRef<UDFDeviceDriver> driver = openDrive(transport, &error);
    ASSERT_TRUE(driver) << message(error);
    EXPECT_TRUE(driver->isDVDMedia());
    EXPECT_EQ(driver->mediaTypeDevice(), "DVD-R DL");
    EXPECT_TRUE(driver->isEncryptedDVD());
    EXPECT_EQ(driver->numberOfLayersDVD(), 2u);
    EXPECT_EQ(driver->layer0SizeDVD(), 0x1D0000u + 1 - 0x030000);
    // Layer 1 runs backwards with complemented addresses, so it starts at 0xFFFFFF - 0x1D0000 =
    // 0xE2FFFF. Up to 0xFCFFFF that makes 0x1A0001 sectors, the same as layer 0.
    EXPECT_EQ(driver->layer1SizeDVD(), 0xFCFFFFu + 1 + 0x1D0000 - 0xFFFFFF);
    const auto structures = transport->commandsOf(0xAD);
    ASSERT_EQ(structures.size(), 2u);
    // The length 0x0804 is 2052: a 4-byte header and 2048 bytes of data.
    EXPECT_EQ(structures[0], (std::vector<uint8_t>{0xAD, 0, 0, 0, 0, 0, 0, 0x00, 0x08, 0x04, 0, 0}));
    EXPECT_EQ(structures[1], (std::vector<uint8_t>{0xAD, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x08, 0, 0}));
    EXPECT_EQ(transport->commandsOf(0x51)[0], (std::vector<uint8_t>{0x51, 0, 0, 0, 0, 0, 0, 0x00, 0x22, 0}));
}

TEST(UDFDeviceDriver, ReadsAreSplitIntoReadTenCommandsUnderExclusiveAccess) {
    TMBRef<RecordedTransport> transport = bluRayDrive();
    TMBRef<UDFDeviceDriver> driver = openDrive(transport);
    ASSERT_TRUE(driver);
    std::vector<uint8_t> buffer(std::size_t{70000} * 2048);
    TMBErrorRef error;
    ASSERT_TRUE(driver->readFromSector(1000, sectors(buffer, 70000), &error)) << message(error);
    const auto reads = transport->commandsOf(0x28);
    // 70000 sectors exceed one command: 65535 go first and 4465 (0x1171) follow, starting at 1000
    // + 65535 = 66535 (0x103E7).
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], (std::vector<uint8_t>{0x28, 0, 0x00, 0x00, 0x03, 0xE8, 0, 0xFF, 0xFF, 0}));
    EXPECT_EQ(reads[1], (std::vector<uint8_t>{0x28, 0, 0x00, 0x01, 0x03, 0xE7, 0, 0x11, 0x71, 0}));
    // Samples both ends and both sides of the split, where a wrong buffer offset for the second
    // command would show.
    for (uint32_t s : {0u, 65534u, 65535u, 69999u}) EXPECT_EQ(sectorNumberIn(&buffer[std::size_t{s} * 2048]), 1000 + s);
    EXPECT_EQ(transport->unmounts, 1);
    EXPECT_TRUE(transport->exclusive);

    // Lowered after the driver was opened, so the limit has to be asked for again on a later read.
    // 100 sectors in steps of 32 take four commands, the last with 4 sectors.
    transport->maximumSectors = 32;
    ASSERT_TRUE(driver->readFromSector(0, sectors(buffer, 100), &error));
    EXPECT_EQ(transport->commandsOf(0x28).size(), 2u + 4u) << "the transport's limit holds too";
    EXPECT_EQ(transport->unmounts, 1) << "exclusive access is kept";

    driver->releaseResources();
    EXPECT_FALSE(transport->exclusive);
    EXPECT_TRUE(transport->closed);
    EXPECT_FALSE(driver->readFromSector(0, sectors(buffer, 1), &error));
    EXPECT_EQ(message(error), "The drive has been released and takes no more commands.");
}

TEST(UDFDeviceDriver, DriveFailuresBecomeMessages) {
    using Reply = UDFScsiTransport::Reply;
    struct Case {
        const char* what;
        std::function<void(RecordedTransport&)> setUp;
        // Tells whether the failure must already stop the opening or only appear at the first
        // read, when the disc is unmounted and exclusive access is taken.
        bool failsOpening;
        const char* expected;
    };
    // Status 2 is CHECK CONDITION. No sense data is set, so the expected messages give the status
    // alone.
    Reply checkCondition;
    checkCondition.status = 2;
    Reply callError;
    callError.callError = EIO;
    // Fixed-format sense data: the key is in byte 2 and the two additional codes in bytes 12 and
    // 13, which the message prints as "sense key 3, code 11/05".
    Reply mediumError = checkCondition;
    mediumError.senseLength = 18;
    mediumError.sense[2] = 0x03;
    mediumError.sense[12] = 0x11;
    mediumError.sense[13] = 0x05;
    Reply timedOut;
    timedOut.timedOut = true;
    const std::vector<Case> cases = {
        {"device cannot be opened", [](auto& t) { t.openResult.openError = EACCES; }, true,
         "The drive /dev/sr9 could not be opened (error 13)."},
        {"no BD or DVD", [](auto& t) { t.answer(0x46, configuration(0x08)); }, true,
         "The drive /dev/sr9 holds no BD or DVD (current profile 0008)."},
        {"test unit ready fails", [callError](auto& t) { t.fail(0x00, callError); }, true,
         "could not be asked whether it is ready (error 5)"},
        {"no disc", [checkCondition](auto& t) { t.fail(0x00, checkCondition); }, true, "is not ready: no readable disc is loaded (status 2)"},
        {"disc information refused", [checkCondition](auto& t) { t.fail(0xAD, checkCondition); }, true,
         "could not read the disc information of the BD (status 2)"},
        {"unmount refused", [](auto& t) { t.unmountResult = UDFScsiTransport::UnmountResult::refused; }, false,
         "The disc in /dev/sr9 could not be unmounted"},
        {"no unmount tool", [](auto& t) { t.unmountResult = UDFScsiTransport::UnmountResult::noTool; }, false,
         "neither udisksctl nor umount"},
        {"drive busy", [](auto& t) { t.exclusiveError = EBUSY; }, false,
         "could not be opened for exclusive use (error 16)"},
        {"unreadable sector", [mediumError](auto& t) { t.fail(0x28, mediumError); }, false,
         "could not transfer sectors from sector 5 (status 2, sense key 3, code 11/05)"},
        {"short transfer", [](auto& t) {
             t.handlers[0x28] = [](std::span<const uint8_t>, uint8_t*, uint32_t length) {
                 Reply reply;
                 // The command itself succeeds but reports one sector too few, 2048 of 4096 bytes,
                 // so only a comparison of the lengths can notice it.
                 reply.transferred = length - 2048;
                 return reply;
             };
         }, false, "transferred 2048 of 4096 bytes"},
        {"time-out", [timedOut](auto& t) { t.fail(0x28, timedOut); }, false, "did not finish reading at sector 5 in time"},
    };
    for (const Case& c : cases) {
        // A new drive for each case keeps one case's replies from reaching the next.
        TMBRef<RecordedTransport> transport = bluRayDrive();
        c.setUp(*transport);
        TMBErrorRef error;
        TMBRef<UDFDeviceDriver> driver = openDrive(transport, &error);
        if (!c.failsOpening) {
            ASSERT_TRUE(driver) << c.what << ": " << message(error);
            std::vector<uint8_t> buffer(2 * 2048);
            EXPECT_FALSE(driver->readFromSector(5, sectors(buffer, 2), &error)) << c.what;
        } else {
            EXPECT_FALSE(driver) << c.what;
        }
        // The expected text is a part of the message. A call that fails without setting an error
        // reads as "no error" and fails here.
        EXPECT_NE(message(error).find(c.expected), std::string::npos) << c.what << ": " << message(error);
    }
}

TEST(UDFDeviceDriver, WritingIsSequentialAndOnlyWhenAllowed) {
    TMBRef<RecordedTransport> transport = bluRayDrive();
    transport->handlers[0x2A] = [](std::span<const uint8_t>, uint8_t*, uint32_t length) {
        UDFScsiTransport::Reply reply;
        reply.transferred = length;
        return reply;
    };
    TMBRef<UDFDeviceDriver> readOnly = openDrive(transport);
    const TMBValue::Bytes sector(2048, 7);
    EXPECT_THROW(readOnly->writeData(&sector, 0, nullptr), TMBInternalInconsistency);
    TMBRef<UDFDriver> driver;
    ASSERT_TRUE(UDFDeviceDriver::getDriverWithService(transport, true, &driver, nullptr));
    auto* writer = static_cast<UDFDeviceDriver*>(driver.get());
    // Writing starts at sector 0 and may not leave a gap, so sector 3 is refused as misuse.
    EXPECT_THROW(writer->writeData(&sector, 3, nullptr), TMBInternalInconsistency);
    const TMBValue::Bytes partial(100, 1);
    EXPECT_THROW(writer->writeData(&partial, 0, nullptr), TMBInternalInconsistency);
    ASSERT_TRUE(writer->writeData(&sector, 0, nullptr));
    // The refused calls have not moved the position; only the one successful sector counts.
    EXPECT_EQ(writer->nextWriteSector(), 1u);
    // Being first in the record, this command also shows that the refused write at sector 3 never
    // reached the drive.
    EXPECT_EQ(transport->commandsOf(0x2A)[0], (std::vector<uint8_t>{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    // Null data ends the writing. It is given the next sector, 1, and no further write is allowed
    // afterwards.
    EXPECT_TRUE(writer->writeData(nullptr, 1, nullptr));
    EXPECT_FALSE(writer->canWrite());
}
