#pragma once
// A new hidden file beside a target file (a disc image or a job document) that takes the new bytes and
// replaces the target only once they are all written and on the disk; removed again when it is dropped
// before that.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "TMBError.h"
#include "TMJMessage.h"

class TMJTemporaryFile {
public:
    // Writes of an image at and of this many bytes go past the page cache while the file system allows it.
    static constexpr std::size_t directWriteAlignment = 4096;

    // What the target holds: its messages say so.
    enum class Contents { image, document };

    TMJTemporaryFile(std::string targetPath, Contents contents);
    ~TMJTemporaryFile();
    TMJTemporaryFile(const TMJTemporaryFile&) = delete;
    TMJTemporaryFile& operator=(const TMJTemporaryFile&) = delete;

    // Creates the file exclusively in the target's folder, first removing the temporary files of the
    // same target that a killed run left there (those whose writing process no longer runs). Errors
    // name the folder.
    bool create(TMBErrorRef* error);
    // Reserves the file's whole length on the disk before it is written, so that a disk too small fails
    // at once instead of after most of the bytes; answers 0 or the errno value of the failure. A file
    // system that cannot reserve space is written without.
    int reserve(uint64_t byteLength);
    // Appends all bytes; answers 0 or the errno value of the failure. Whole blocks from an aligned
    // buffer are written directly to the disk; anything else goes through the page cache, and so
    // does everything after it.
    int append(const char* bytes, std::size_t length);
    // Flushes the file to the disk, closes it and moves it over the target; the cancel error instead
    // when a signal asked the process to end, so that the old target stays.
    bool replaceTarget(TMBErrorRef* error);
    // The "cannot be written" error of the target for an errno value.
    bool writeError(TMBErrorRef* error, int code) const;

    // The file a new file replaces: the path made absolute, or the file a link at the path points at.
    static std::string resolvedTargetPath(const std::string& targetPath);
    // False with an error naming the path when it names a folder or something else than a file, is a
    // link whose target does not exist, or lies in a folder that does not exist.
    static bool verifyTargetPath(const std::string& targetPath, Contents contents, TMBErrorRef* error);
    // The folder of a file path; "." for a bare name.
    static std::string folderOf(const std::string& path);

    const std::string& path() const { return path_; }
    bool writesDirectly() const { return writesDirectly_; }

private:
    bool openExclusively(const std::string& path);
    // The process id in the name of a temporary file of the target, or none for any other name.
    std::optional<long> writerOfTemporaryName(const std::string& name) const;
    void removeAbandonedTemporaries() const;
    void stopDirectWrites();
    bool closeFile();
    void syncFolder() const;

    std::string text(TMJMessage::Key imageKey, TMJMessage::Key documentKey) const;

    std::string targetPath_;
    Contents contents_;
    std::string path_;
    int fd_ = -1;
    bool writesDirectly_ = false;
};
