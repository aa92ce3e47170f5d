/*
 * Sends SCSI commands to an optical drive through SG_IO and manages the descriptor they run on.
 * One descriptor is open at a time, either shared or exclusive, and isExclusive_ records which. A
 * caller opens the device first, unmounts the disc before asking for exclusive use, and then runs
 * commands; execute works on whichever descriptor is current. Unmounting goes through external
 * programs, and the mount table decides whether it worked. The transfer limit and the interconnect
 * come from sysfs and need no open descriptor.
 */
#include "UDFLinuxScsiTransport.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <scsi/sg.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawnp passes the variable on as the child's
// environment.
extern char** environ;

namespace {
constexpr uint16_t hostTimeOut = 3;            // DID_TIME_OUT
constexpr uint16_t driverStatusMask = 0x0F;    // the driver byte without its suggestion bits
constexpr uint16_t driverSense = 0x08;         // sense data were returned: not a failure in itself
constexpr uint16_t driverTimeOut = 0x06;

// Walks PATH folder by folder and skips empty entries, so "/usr/bin::/bin" tests two folders. An
// unset PATH falls back to the four system folders.
bool programExists(const char* name) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        const std::size_t end = paths.find(':', start);
        const std::string folder = paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Runs a program with arguments (no shell), output discarded; true when it exits with 0 in time.
bool runProgram(const std::vector<std::string>& arguments, std::chrono::steady_clock::time_point deadline) {
    // The pointers refer to the strings in arguments, which must outlive the spawn. The closing
    // null pointer is required by the exec convention.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Polls instead of blocking in waitpid, because waitpid has no time-out. The child is asked
    // about before the deadline is checked, so a program that has already ended still counts when
    // the time is just over.
    while (true) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child; without this wait it would remain as a zombie.
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
}

UDFLinuxScsiTransport::UDFLinuxScsiTransport(std::string devicePath, std::string blockName, UDFVolumeLocator locator)
    : devicePath_(std::move(devicePath)), blockName_(std::move(blockName)), locator_(std::move(locator)) {}

UDFLinuxScsiTransport::~UDFLinuxScsiTransport() { closeDevice(); }

UDFScsiTransport::OpenResult UDFLinuxScsiTransport::openDevice() {
    OpenResult result;
    // Reopening starts from a clean state: an earlier descriptor is closed and exclusive use is
    // dropped with it.
    closeDevice();
    // O_NONBLOCK lets the open succeed on a drive without a disc. O_CLOEXEC keeps the descriptor
    // out of the unmount programs started here.
    descriptor_ = open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) {
        result.openError = errno;
        return result;
    }
    int version = 0;
    // The sg_io_hdr_t interface used by execute needs sg version 3, reported as 30000. A node that
    // fails this test is closed again with openError still 0, so callers can tell a failed open
    // from a node that takes no commands.
    if (ioctl(descriptor_, SG_GET_VERSION_NUM, &version) < 0 || version < 30000) {
        result.commandError = errno ? errno : ENOTTY;
        closeDevice();
    }
    return result;
}

// Opens the second descriptor before closing the first, so a failure leaves the shared descriptor
// usable. On a block device O_EXCL without O_CREAT fails with EBUSY while the disc is mounted.
// Returns 0 at once when use is already exclusive.
int UDFLinuxScsiTransport::openExclusive() {
    if (isExclusive_) return 0;
    const int exclusive = open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_EXCL | O_CLOEXEC);
    if (exclusive < 0) return errno;
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = exclusive;
    isExclusive_ = true;
    return 0;
}

int UDFLinuxScsiTransport::closeExclusive() {
    if (!isExclusive_) return 0;
    // A plain open is possible while the exclusive descriptor is held, so the shared one is
    // obtained first. If that fails, the transport stays exclusive and working.
    const int shared = open(devicePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (shared < 0) return errno;
    const int closed = close(descriptor_);
    descriptor_ = shared;
    isExclusive_ = false;
    // The state has already changed to shared here, so an error from close does not mean that
    // exclusive use continues.
    return closed == 0 ? 0 : errno;
}

// May be called repeatedly and on a device that was never opened; the destructor relies on that.
void UDFLinuxScsiTransport::closeDevice() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    isExclusive_ = false;
}

// Reports failures at separate levels: callError when the ioctl itself failed, then host, driver
// and SCSI status once the command ran. A callError of 0 therefore does not mean that the drive
// accepted the command.
UDFScsiTransport::Reply UDFLinuxScsiTransport::execute(std::span<const uint8_t> commandBlock, Direction direction,
                                                       std::span<uint8_t> buffer, uint32_t timeoutMilliseconds) {
    Reply reply;
    if (descriptor_ < 0) {
        reply.callError = EBADF;
        return reply;
    }
    std::array<uint8_t, 16> command{};
    std::copy(commandBlock.begin(), commandBlock.begin() + std::min<std::size_t>(commandBlock.size(), 16),
              command.begin());
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.dxfer_direction = direction == Direction::fromDevice ? SG_DXFER_FROM_DEV
                             : direction == Direction::toDevice ? SG_DXFER_TO_DEV
                                                                : SG_DXFER_NONE;
    header.cmd_len = static_cast<unsigned char>(std::min<std::size_t>(commandBlock.size(), 16));
    header.cmdp = command.data();
    // A command without data passes a null pointer and length 0, whatever buffer the caller gave.
    header.dxferp = direction == Direction::none ? nullptr : buffer.data();
    header.dxfer_len = direction == Direction::none ? 0 : static_cast<unsigned int>(buffer.size());
    // The kernel writes the sense bytes straight into the reply, so reply must stay in place until
    // the ioctl returns.
    header.sbp = reply.sense.data();
    header.mx_sb_len = static_cast<unsigned char>(reply.sense.size());
    header.timeout = timeoutMilliseconds;
    int result;
    // A signal can interrupt the call; the same header is then submitted again.
    do result = ioctl(descriptor_, SG_IO, &header);
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        reply.callError = errno;
        return reply;
    }
    reply.status = header.status;
    reply.hostStatus = header.host_status;
    // Sense data alone sets the driver byte, so that code is turned into 0 and the caller judges
    // by status and sense. For example 0x28 is masked to 0x08 and reported as 0, while 0x26
    // becomes 0x06 and counts as a time-out.
    const uint16_t driver = header.driver_status & driverStatusMask;
    reply.driverStatus = driver == driverSense ? 0 : driver;
    reply.timedOut = header.host_status == hostTimeOut || driver == driverTimeOut;
    reply.senseLength = header.sb_len_wr;
    // The residue is what was not moved: 32768 bytes requested with a residue of 2048 give 30720.
    // A negative residue counts as 0, and one larger than the request gives 0 instead of wrapping
    // around.
    const int residue = header.resid < 0 ? 0 : header.resid;
    reply.transferred = header.dxfer_len > static_cast<unsigned>(residue) ? header.dxfer_len - residue : 0;
    return reply;
}

uint32_t UDFLinuxScsiTransport::maximumTransferSectors() const {
    // SG_IO maps the buffer as one request: the queue's hardware limit applies.
    for (const char* attribute : {"queue/max_hw_sectors_kb", "queue/max_sectors_kb"}) {
        if (std::optional<std::string> kilobytes = locator_.blockAttribute(blockName_, attribute)) {
            const unsigned long value = std::strtoul(kilobytes->c_str(), nullptr, 10);
            // Two kilobytes make one 2048-byte sector, so a limit of 120 gives 60 sectors. Values
            // under 2, including text that does not parse, fall through to the next attribute and
            // finally to 32.
            if (value >= 2) return static_cast<uint32_t>(std::min<unsigned long>(value / 2, 65535));
        }
    }
    return 32;
}

std::string UDFLinuxScsiTransport::physicalInterconnect() const {
    const std::string link = "/sys/class/block/" + blockName_ + "/device";
    char target[PATH_MAX];
    // The resolved sysfs path names the buses the drive hangs on, such as a folder starting with
    // "usb" or "ata". USB is tested first, so a path holding both is reported as USB.
    const char* resolved = realpath(link.c_str(), target);
    if (!resolved) return std::string();
    const std::string path(resolved);
    if (path.find("/usb") != std::string::npos) return "USB";
    if (path.find("/ata") != std::string::npos) return "ATAPI";
    return "SCSI";
}

UDFScsiTransport::UnmountResult UDFLinuxScsiTransport::unmountDevice(int timeoutSeconds) {
    struct stat status;
    if (stat(devicePath_.c_str(), &status) != 0) return UnmountResult::noMedium;
    if (!S_ISBLK(status.st_mode)) return UnmountResult::unknownDevice;
    if (locator_.mountPointsOfDevice(devicePath_).empty()) return UnmountResult::unmounted;
    // One deadline covers all programs started below, so time spent in udisksctl is no longer
    // available to umount.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    const bool haveUdisks = programExists("udisksctl");
    const bool haveUmount = programExists("umount");
    if (!haveUdisks && !haveUmount) return UnmountResult::noTool;
    if (haveUdisks) runProgram({"udisksctl", "unmount", "--no-user-interaction", "-b", devicePath_}, deadline);
    // Reads the mount table again, so umount gets just the mount points that udisksctl left.
    if (haveUmount)
        for (const std::string& mountPoint : locator_.mountPointsOfDevice(devicePath_))
            runProgram({"umount", "--", mountPoint}, deadline);
    // Exit codes are ignored on purpose of this check: the device counts as unmounted when the
    // table lists no mount of it any more.
    return locator_.mountPointsOfDevice(devicePath_).empty() ? UnmountResult::unmounted : UnmountResult::refused;
}
