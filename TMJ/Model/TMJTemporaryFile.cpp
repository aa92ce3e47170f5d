/*
 * Writes a file under a temporary name beside its target and gives it the target's name only when
 * it is complete. The calls go in the order create(), optionally reserve(), append() as often as
 * needed, then replaceTarget(). The descriptor and the temporary path are the shared state: while
 * the path is set, the destructor deletes that file, so an abandoned write leaves the old target
 * as it was. Image contents start out bypassing the page cache and fall back to ordinary writes
 * when the file system, a buffer or a length does not allow it.
 */
#include "TMJTemporaryFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMJStrings.h"
#include "TMJTerminationSignals.h"

namespace fs = std::filesystem;

namespace {
std::string systemErrorText(int code) { return std::strerror(code); }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// ".image.iso.": the start of the names of the temporary files of a target; ".part" ends them.
std::string temporaryPrefix(const std::string& targetPath) { return "." + fileNameOf(targetPath) + "."; }
constexpr const char* temporarySuffix = ".part";

// Empty text is no number. The casts are needed because the character tests are undefined for
// negative char values.
bool isNumber(const std::string& text, int base) {
    if (text.empty()) return false;
    for (char c : text)
        if (base == 10 ? !std::isdigit(static_cast<unsigned char>(c)) : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Signal 0 delivers nothing and only tests for the process. Any failure other than ESRCH, such as
// EPERM for another user's process, still means that it exists.
bool processRuns(long processId) { return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH; }
}  // namespace

// "image.iso" gives "." and "/a/image.iso" gives "/a". The temporary file is created in this
// folder because rename() cannot move a file between file systems.
std::string TMJTemporaryFile::folderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string TMJTemporaryFile::resolvedTargetPath(const std::string& targetPath) {
    std::error_code code;
    fs::path path = fs::absolute(targetPath, code).lexically_normal();
    if (code) return targetPath;
    // A link names the file it points at: that file is replaced, not the link.
    if (fs::is_symlink(fs::symlink_status(path, code))) {
        // If the link cannot be resolved, the path of the link itself is returned below.
        fs::path target = fs::weakly_canonical(path, code);
        if (!code) return target.string();
    }
    return path.string();
}

bool TMJTemporaryFile::verifyTargetPath(const std::string& targetPath, Contents contents, TMBErrorRef* error) {
    std::string path = resolvedTargetPath(targetPath);
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    // A path that is still a link after resolving and has nothing behind it is refused; otherwise
    // the rename would replace the link.
    if (fs::is_symlink(fs::symlink_status(path, code)) && !fs::exists(status)) {
        std::error_code readCode;
        const std::string target = fs::read_symlink(path, readCode).string();
        return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::outputLinkDangling, targetPath, target));
    }
    // A trailing slash asks for a folder even where nothing exists yet. It is looked for in the
    // path as given, since normalising may change the ending.
    if (fs::is_directory(status) || (!targetPath.empty() && targetPath.back() == '/'))
        return TMBShared::returnError(error, TMJStrings::table().format(contents == Contents::image ? TMJMessage::imageIsFolder : TMJMessage::documentIsFolder, targetPath));
    // Devices, pipes and sockets exist without being regular files; the final rename would put a
    // plain file in their place.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return TMBShared::returnError(error, TMBFormat(TMJStrings::table().text(contents == Contents::image ? TMJMessage::imageNotReplaced : TMJMessage::documentNotReplaced), targetPath, "not a file"));
    const std::string folder = folderOf(path);
    if (!fs::is_directory(fs::status(folder, code)))
        return TMBShared::returnError(error, TMBFormat(TMJStrings::table().text(contents == Contents::image ? TMJMessage::imageNotCreated : TMJMessage::documentNotCreated), folder, std::strerror(ENOENT)));
    return true;
}

// The target is stored as given. A caller that wants a link followed has to pass the result of
// resolvedTargetPath(), because rename() replaces a link and not the file behind it.
TMJTemporaryFile::TMJTemporaryFile(std::string targetPath, Contents contents)
    : targetPath_(std::move(targetPath)), contents_(contents) {}

std::string TMJTemporaryFile::text(TMJMessage::Key imageKey, TMJMessage::Key documentKey) const {
    return TMJStrings::table().text(contents_ == Contents::image ? imageKey : documentKey);
}

// After a successful replaceTarget() the path is empty and nothing is deleted; in every other case
// the unfinished file goes.
TMJTemporaryFile::~TMJTemporaryFile() {
    closeFile();
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool TMJTemporaryFile::openExclusively(const std::string& path) {
    // O_EXCL makes the open fail with EEXIST when the name is taken, even by a link, so an
    // existing file is not overwritten. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    if (contents_ != Contents::image) {
        fd_ = ::open(path.c_str(), flags, 0666);
        return fd_ >= 0;
    }
    // Images are far larger than anything worth keeping in the page cache: write past it where the
    // file system allows.
    fd_ = ::open(path.c_str(), flags | O_DIRECT, 0666);
    writesDirectly_ = fd_ >= 0;
    // Only EINVAL leads to a second try without O_DIRECT. Other errors go back with errno intact,
    // which create() reads to decide whether another name is worth trying.
    if (fd_ >= 0 || errno != EINVAL) return fd_ >= 0;
    // Some file systems refuse direct writes only after creating the file; being exclusive, it is ours.
    ::unlink(path.c_str());
    fd_ = ::open(path.c_str(), flags, 0666);
    return fd_ >= 0;
}

// Answers the process id in a temporary name of this target, or nothing for a foreign name. For
// the target "image.iso", ".image.iso.4321-0-9f3c.part" gives 4321.
std::optional<long> TMJTemporaryFile::writerOfTemporaryName(const std::string& name) const {
    const std::string prefix = temporaryPrefix(targetPath_);
    const std::size_t suffixLength = std::strlen(temporarySuffix);
    // The size test comes first and guarantees at least one character between prefix and suffix,
    // so the subtraction below cannot wrap.
    if (name.size() <= prefix.size() + suffixLength || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffixLength, suffixLength, temporarySuffix) != 0)
        return std::nullopt;
    // PID-COUNTER-RANDOM, as create() names the file.
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffixLength);
    const std::size_t first = middle.find('-');
    const std::size_t second = first == std::string::npos ? first : middle.find('-', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const std::string processId = middle.substr(0, first);
    // At most nine digits, thus 999999999 or less, keeps the id within a 32-bit pid_t and
    // std::stol from throwing. An extra hyphen ends up in the last part and fails the hexadecimal
    // test.
    if (!isNumber(processId, 10) || processId.size() > 9 || !isNumber(middle.substr(first + 1, second - first - 1), 10) ||
        !isNumber(middle.substr(second + 1), 16))
        return std::nullopt;
    return std::stol(processId);
}

// A run killed outright (SIGKILL, a power cut) cannot remove its temporary file; the next run writing
// the same target does, unless the process that named the file is still running.
void TMJTemporaryFile::removeAbandonedTemporaries() const {
    std::error_code code;
    const fs::path folder = folderOf(targetPath_);
    // The error-code forms keep an unreadable folder from throwing; the sweep then just ends, and
    // creation goes on.
    for (fs::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code)) {
        const std::string name = entry->path().filename().string();
        const std::optional<long> writer = writerOfTemporaryName(name);
        // Files with this process's own id are left alone, as another object here may still be
        // writing one.
        if (!writer || *writer == static_cast<long>(::getpid()) || processRuns(*writer)) continue;
        std::error_code kindCode;
        // is_regular_file() follows links, so links are excluded separately.
        if (entry->is_regular_file(kindCode) && !entry->is_symlink(kindCode)) ::unlink((folder / name).c_str());
    }
}

bool TMJTemporaryFile::create(TMBErrorRef* error) {
    // Shared by all objects of the process, so two writers of one target get different names. The
    // random part tells apart runs that were given the same process id.
    static std::atomic<unsigned> counter{0};
    removeAbandonedTemporaries();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TMBFormat("%@/%@%ld-%u-%x%@", folderOf(targetPath_), temporaryPrefix(targetPath_),
                                     static_cast<long>(::getpid()), counter.fetch_add(1), random(), temporarySuffix);
        if (openExclusively(path)) {
            path_ = path;
            return true;
        }
        // Only a taken name is worth another attempt; a missing folder or a full disk would fail
        // again.
        if (errno != EEXIST) break;
    }
    return TMBShared::returnError(error, TMBFormat(text(TMJMessage::imageNotCreated, TMJMessage::documentNotCreated), folderOf(targetPath_), systemErrorText(errno)));
}

// Returns 0 or an errno value. Mode 0 also extends the file to byteLength, so appending fewer
// bytes afterwards would leave a tail of zeros.
int TMJTemporaryFile::reserve(uint64_t byteLength) {
    // fallocate() rejects a length of zero, so there is nothing to ask for.
    if (byteLength == 0) return 0;
    for (;;) {
        if (::fallocate(fd_, 0, 0, static_cast<off_t>(byteLength)) == 0) return 0;
        if (errno == EINTR) continue;
        // A file system that cannot reserve is no failure: the space is then taken as the bytes
        // are written.
        return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
    }
}

// Returns 0 once all bytes are written, else an errno value; part of the data may be in the file
// by then.
int TMJTemporaryFile::append(const char* bytes, std::size_t length) {
    while (length > 0) {
        std::size_t part = length;
        if (writesDirectly_) {
            // Direct writes take whole blocks from aligned memory. If the alignment were 4096,
            // 10000 bytes would go out as 8192 directly and the remaining 1808 through the page
            // cache, where all later appends then go too.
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
        // A write that makes no progress would repeat forever, so it is reported as an
        // input/output error.
        if (written == 0) return EIO;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}

void TMJTemporaryFile::stopDirectWrites() {
    writesDirectly_ = false;
    const int flags = ::fcntl(fd_, F_GETFL);
    // Clears the flag on the open descriptor, so writing continues at the same position without
    // reopening.
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
}

bool TMJTemporaryFile::replaceTarget(TMBErrorRef* error) {
    // Tested before the rename, so a stop request leaves the target untouched and the destructor
    // removes the temporary file.
    if (TMJTerminationSignals::stopRequested()) return TMBShared::returnCancel(error);
    // A complete file must survive a power cut once it is reported: its bytes reach the disk before
    // it takes the target's name.
    int code = 0;
    while (::fdatasync(fd_) != 0) {
        if (errno == EINTR) continue;
        code = errno;
        break;
    }
    // close() can still report a write error that was held back, so its result counts before the
    // file takes the target's name.
    if (code != 0 || !closeFile()) return writeError(error, code != 0 ? code : errno);
    // rename() swaps the name in one step: whoever opens the target finds the old file or the
    // complete new one.
    if (::rename(path_.c_str(), targetPath_.c_str()) != 0)
        return TMBShared::returnError(error, TMBFormat(text(TMJMessage::imageNotReplaced, TMJMessage::documentNotReplaced), targetPath_, systemErrorText(errno)));
    // The temporary name is gone now; clearing it keeps the destructor from unlinking anything
    // under that name.
    path_.clear();
    syncFolder();
    return true;
}

// Makes the new name durable too. Without it a power cut can bring back the old file, never a partial
// one, so a folder that cannot be synchronised does not fail the write.
void TMJTemporaryFile::syncFolder() const {
    const int folder = ::open(folderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

bool TMJTemporaryFile::writeError(TMBErrorRef* error, int code) const {
    return TMBShared::returnError(error, TMBFormat(text(TMJMessage::volumeDataNotWritten, TMJMessage::documentNotWritten), targetPath_, systemErrorText(code)));
}

bool TMJTemporaryFile::closeFile() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Forgotten even when close() fails: Linux has usually released the number by then, and a
    // second close could hit a descriptor opened since.
    fd_ = -1;
    return result == 0;
}
