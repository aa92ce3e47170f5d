#include "TMJDiscImageWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "TMBDataProducer.h"
#include "TMBFormat.h"
#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

namespace {
std::string systemErrorText(int code) { return std::strerror(code); }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::string folderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}
}  // namespace

// A new file beside the image file, created exclusively; removed on destruction unless it was moved
// over the image file.
class TMJDiscImageWriter::TemporaryFile {
public:
    explicit TemporaryFile(std::string imageFilePath) : imageFilePath_(std::move(imageFilePath)) {}
    ~TemporaryFile() {
        closeFile();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool create(TMBErrorRef* error) {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = TMBFormat("%@/.%@.%ld-%u-%x.part", folderOf(imageFilePath_), fileNameOf(imageFilePath_),
                                         static_cast<long>(::getpid()), counter.fetch_add(1), random());
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = path;
                return true;
            }
            if (errno != EEXIST) break;
        }
        return TMBShared::returnError(error, TMJStrings::table().format("s.00126", folderOf(imageFilePath_),
                                                                         systemErrorText(errno)));
    }

    // Writes all bytes; false with errno set.
    bool write(const char* bytes, std::size_t length) {
        while (length > 0) {
            ssize_t written = ::write(fd_, bytes, length);
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes += written;
            length -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // Closes the file and moves it over the image file.
    bool replaceImageFile(TMBErrorRef* error) {
        if (!closeFile()) return writeError(error, errno);
        if (::rename(path_.c_str(), imageFilePath_.c_str()) != 0)
            return TMBShared::returnError(error, TMJStrings::table().format("s.00127", imageFilePath_, systemErrorText(errno)));
        path_.clear();
        return true;
    }

    bool writeError(TMBErrorRef* error, int code) const {
        return TMBShared::returnError(error, TMJStrings::table().format("s.00123", imageFilePath_, systemErrorText(code)));
    }

private:
    bool closeFile() {
        if (fd_ < 0) return true;
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

    std::string imageFilePath_;
    std::string path_;
    int fd_ = -1;
};

std::string TMJDiscImageWriter::resolvedImageFilePath(const std::string& imageFilePath) {
    std::error_code code;
    fs::path path = fs::absolute(imageFilePath, code).lexically_normal();
    if (code) return imageFilePath;
    // A link names the file it points at: that file is replaced, not the link.
    if (fs::is_symlink(fs::symlink_status(path, code))) {
        fs::path target = fs::weakly_canonical(path, code);
        if (!code) return target.string();
    }
    return path.string();
}

bool TMJDiscImageWriter::verifyImageFilePath(const std::string& imageFilePath, TMBErrorRef* error) {
    std::string path = resolvedImageFilePath(imageFilePath);
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    if (fs::is_directory(status) || (!imageFilePath.empty() && imageFilePath.back() == '/'))
        return TMBShared::returnError(error, TMJStrings::table().format("s.00125", imageFilePath));
    if (fs::exists(status) && !fs::is_regular_file(status))
        return TMBShared::returnError(error, TMJStrings::table().format("s.00127", imageFilePath, "not a file"));
    if (!fs::is_directory(fs::status(folderOf(path), code)))
        return TMBShared::returnError(error, TMJStrings::table().format("s.00126", folderOf(path), systemErrorText(ENOENT)));
    return true;
}

bool TMJDiscImageWriter::writeImageWithDataProducer(TMBDataProducer& producer, const std::string& imageFilePath,
                                                    TMBProgress* progress, const OffsetDescriber& describeOffset,
                                                    TMBErrorRef* error) {
    if (!verifyImageFilePath(imageFilePath, error)) return false;
    TemporaryFile file(resolvedImageFilePath(imageFilePath));
    if (!file.create(error)) return false;
    if (!writeChunks(producer, file, progress, describeOffset, error)) return false;
    return file.replaceImageFile(error);
}

uint64_t TMJDiscImageWriter::firstUnreadableOffset(TMBDataProducer& producer, char* buffer, uint64_t length,
                                                  uint64_t offset) {
    for (uint64_t sector = offset; sector < offset + length; sector += sectorSize)
        if (!producer.produceDataInBuffer(buffer, std::min<uint64_t>(sectorSize, offset + length - sector), sector)) return sector;
    return offset;
}

bool TMJDiscImageWriter::writeChunks(TMBDataProducer& producer, TemporaryFile& file, TMBProgress* progress,
                                     const OffsetDescriber& describeOffset, TMBErrorRef* error) {
    const uint64_t total = producer.dataByteLength();
    const uint64_t chunks = (total + chunkByteLength - 1) / chunkByteLength;
    if (progress) {
        progress->setProgressIsIndeterminate(false);
        progress->setProgressMinimum(0);
        progress->setProgressMaximum(static_cast<double>(chunks));
        progress->setProgressCurrent(0);
        progress->setActionName(TMJStrings::table().text("s.00128"));
    }
    std::vector<char> buffer(chunkByteLength);
    uint64_t chunk = 0;
    for (uint64_t offset = 0; offset < total; offset += chunkByteLength) {
        if (progress) {
            progress->setProgressCurrent(static_cast<double>(++chunk));
            if (progress->progressShouldCancel() || progress->progressIsCancelled()) return TMBShared::returnCancel(error);
        }
        const uint64_t length = std::min<uint64_t>(chunkByteLength, total - offset);
        if (!producer.produceDataInBuffer(buffer.data(), length, offset)) {
            const uint64_t failed = firstUnreadableOffset(producer, buffer.data(), length, offset);
            std::string where = describeOffset ? describeOffset(failed) : TMBFormat("sector %qu", failed / sectorSize);
            return TMBShared::returnError(error, TMJStrings::table().format("s.00122", where));
        }
        if (!file.write(buffer.data(), static_cast<std::size_t>(length))) return file.writeError(error, errno);
    }
    if (progress) {
        progress->setProgressCurrent(static_cast<double>(chunks));
        progress->setActionName("");
    }
    return true;
}
