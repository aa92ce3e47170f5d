#include "TMJTemporaryImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

namespace {
std::string systemErrorText(int code) { return std::strerror(code); }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }
}  // namespace

std::string TMJTemporaryImageFile::folderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

TMJTemporaryImageFile::TMJTemporaryImageFile(std::string imageFilePath) : imageFilePath_(std::move(imageFilePath)) {}

TMJTemporaryImageFile::~TMJTemporaryImageFile() {
    closeFile();
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool TMJTemporaryImageFile::openExclusively(const std::string& path) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    // Images are far larger than anything worth keeping in the page cache: write past it where the
    // file system allows.
    fd_ = ::open(path.c_str(), flags | O_DIRECT, 0666);
    writesDirectly_ = fd_ >= 0;
    if (fd_ >= 0 || errno != EINVAL) return fd_ >= 0;
    // Some file systems refuse direct writes only after creating the file; being exclusive, it is ours.
    ::unlink(path.c_str());
    fd_ = ::open(path.c_str(), flags, 0666);
    return fd_ >= 0;
}

bool TMJTemporaryImageFile::create(TMBErrorRef* error) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TMBFormat("%@/.%@.%ld-%u-%x.part", folderOf(imageFilePath_), fileNameOf(imageFilePath_),
                                     static_cast<long>(::getpid()), counter.fetch_add(1), random());
        if (openExclusively(path)) {
            path_ = path;
            return true;
        }
        if (errno != EEXIST) break;
    }
    return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::imageNotCreated, folderOf(imageFilePath_),
                                                                     systemErrorText(errno)));
}

int TMJTemporaryImageFile::append(const char* bytes, std::size_t length) {
    while (length > 0) {
        std::size_t part = length;
        if (writesDirectly_) {
            part = length / directWriteAlignment * directWriteAlignment;
            if (part == 0 || reinterpret_cast<std::uintptr_t>(bytes) % directWriteAlignment != 0) {
                stopDirectWrites();
                part = length;
            }
        }
        const ssize_t written = ::write(fd_, bytes, part);
        if (written < 0) {
            if (errno == EINTR) continue;
            // The file system wants another alignment: go on through the page cache.
            if (errno == EINVAL && writesDirectly_) {
                stopDirectWrites();
                continue;
            }
            return errno;
        }
        if (written == 0) return EIO;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}

void TMJTemporaryImageFile::stopDirectWrites() {
    writesDirectly_ = false;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
}

bool TMJTemporaryImageFile::replaceImageFile(TMBErrorRef* error) {
    // A complete image must survive a power cut once it is reported: its bytes reach the disk before
    // it takes the image file's name.
    int code = 0;
    while (::fdatasync(fd_) != 0) {
        if (errno == EINTR) continue;
        code = errno;
        break;
    }
    if (code != 0 || !closeFile()) return writeError(error, code != 0 ? code : errno);
    if (::rename(path_.c_str(), imageFilePath_.c_str()) != 0)
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::imageNotReplaced, imageFilePath_, systemErrorText(errno)));
    path_.clear();
    syncFolder();
    return true;
}

// Makes the new name durable too. Without it a power cut can bring back the old image, never a partial
// one, so a folder that cannot be synchronised does not fail the write.
void TMJTemporaryImageFile::syncFolder() const {
    const int folder = ::open(folderOf(imageFilePath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

bool TMJTemporaryImageFile::writeError(TMBErrorRef* error, int code) const {
    return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::volumeDataNotWritten, imageFilePath_, systemErrorText(code)));
}

bool TMJTemporaryImageFile::closeFile() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}
