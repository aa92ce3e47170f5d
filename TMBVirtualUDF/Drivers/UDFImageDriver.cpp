/*
 * Reads sectors from a disc image, given either as a file path or as an already open pipe. Both
 * kinds share one descriptor, readHandle_, where a negative value means released. Files are read
 * at any position, whereas a pipe can only move forward, so its consumed bytes are counted under a
 * lock. Writing is refused for both.
 */
#include "UDFImageDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBVirtualUDFStrings.h"

namespace {
// The largest part handed to one read: Linux moves at most 0x7ffff000 bytes per call.
constexpr uint64_t maximumReadLength = 0x40000000;
}

bool UDFImageDriver::getDriverForImageFile(const std::string& imageFilePath, bool isWritingAllowed,
                                           TMBRef<UDFDriver>* driver, TMBErrorRef* error) {
    TMBRef<UDFImageDriver> imageDriver(new UDFImageDriver());
    // Exactly one of the two sources is passed; initWithImageFile treats both or neither as a
    // programming error.
    if (!imageDriver->initWithImageFile(&imageFilePath, nullptr, isWritingAllowed, error)) return false;
    if (driver) *driver = imageDriver;
    return true;
}

bool UDFImageDriver::getDriverForImagePipe(int imagePipe, bool isWritingAllowed, TMBRef<UDFDriver>* driver,
                                           TMBErrorRef* error) {
    TMBRef<UDFImageDriver> imageDriver(new UDFImageDriver());
    if (!imageDriver->initWithImageFile(nullptr, &imagePipe, isWritingAllowed, error)) return false;
    if (driver) *driver = imageDriver;
    return true;
}

UDFImageDriver::~UDFImageDriver() { releaseDriver(); }

bool UDFImageDriver::initWithImageFile(const std::string* imageFilePath, const int* imagePipe, bool isWritingAllowed,
                                       TMBErrorRef* error) {
    if ((imageFilePath == nullptr) == (imagePipe == nullptr))
        TMB_FAIL("UDFImageDriver", "initWithImageFile:imagePipe:isWritingAllowed:error:",
                 "Image file path or pipe is required");
    if (imageFilePath) imageFilePath_ = *imageFilePath;
    if (isWritingAllowed) {
        // The driver takes over the pipe, so it is closed even when the request is refused. After
        // success releaseDriver closes it.
        if (imagePipe) close(*imagePipe);
        return TMBShared::returnError(error, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::imageNotWritable, imageName()));
    }
    if (imagePipe) {
        readHandle_ = *imagePipe;
        isPipe_ = true;
        return true;
    }
    // Without blocking: a FIFO put in place of the image must not hang the program in open().
    readHandle_ = open(imageFilePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (readHandle_ < 0)
        return TMBShared::returnError(error, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::imageUnopenable, imageName(),
                                                                                  std::strerror(errno)));
    return true;
}

bool UDFImageDriver::readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error) {
    if (readHandle_ < 0)
        TMB_FAIL("UDFImageDriver", "readFromSector:buffer:count:error:", "Cannot read from image without read handle");
    const uint32_t count = sectorCountOf(buffer);
    // Widened before multiplying: sector 2097152 lies at 4 GiB, which no longer fits 32 bits.
    const uint64_t position = uint64_t{sector} * sectorSize;
    const bool read = isPipe_ ? readPipe(buffer, position) : readFile(buffer, position);
    if (read) return true;
    // Without the special case an empty buffer at sector 0 would give a last sector of 0 minus 1,
    // which wraps.
    const uint64_t lastSector = count == 0 ? uint64_t{sector} : uint64_t{sector} + count - 1;
    return TMBShared::returnError(error, TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::imageUnreadable, imageName(), sector, lastSector));
}

// pread takes its own offset and leaves the descriptor's position alone, so no lock is needed. A
// partial read continues with the rest; the end of the file before the buffer is full is a
// failure.
bool UDFImageDriver::readFile(std::span<uint8_t> bytes, uint64_t position) {
    while (!bytes.empty()) {
        const uint64_t want = std::min<uint64_t>(bytes.size(), maximumReadLength);
        const ssize_t got = pread(readHandle_, bytes.data(), want, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(got));
        position += static_cast<uint64_t>(got);
    }
    return true;
}

// With 4096 bytes consumed, a request for sector 4 first discards 4096 bytes to reach 8192, then
// reads. An earlier position fails, since those bytes are gone. Bytes taken by a failed read stay
// counted, so repeating it may fail too.
bool UDFImageDriver::readPipe(std::span<uint8_t> bytes, uint64_t position) {
    const uint64_t length = bytes.size();
    // Held for the whole read, because another thread reading in between would shift the position.
    std::lock_guard<std::mutex> lock(pipeLock_);
    if (position < pipePosition_) return false;
    std::vector<uint8_t> skipped;
    while (pipePosition_ < position + length) {
        const bool skipping = pipePosition_ < position;
        uint64_t want = skipping ? position - pipePosition_ : position + length - pipePosition_;
        std::span<uint8_t> target = skipping ? std::span<uint8_t>() : bytes.subspan(pipePosition_ - position);
        if (skipping) {
            // Skipped bytes are discarded in parts of at most 1 MiB, so a long skip needs little
            // memory.
            skipped.resize(static_cast<std::size_t>(std::min<uint64_t>(want, 1 << 20)));
            target = skipped;
            want = skipped.size();
        }
        const ssize_t got = read(readHandle_, target.data(), std::min(want, maximumReadLength));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        pipePosition_ += static_cast<uint64_t>(got);
    }
    return true;
}

uint64_t UDFImageDriver::mediumSectorCount() const {
    struct stat status;
    if (isPipe_ || readHandle_ < 0 || fstat(readHandle_, &status) != 0) return 0;
    // Division drops an incomplete last sector: 5000 bytes count as 2 sectors.
    return static_cast<uint64_t>(status.st_size) / sectorSize;
}

void UDFImageDriver::releaseDriver() {
    if (readHandle_ >= 0) close(readHandle_);
    // Marks the driver as released, so the destructor does not close a descriptor number that may
    // be in use again.
    readHandle_ = -1;
}
