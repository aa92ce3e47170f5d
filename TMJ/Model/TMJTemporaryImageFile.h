#pragma once
// A new hidden file beside an image file that takes the image's bytes and replaces the image file only
// once they are all written and on the disk; removed again when it is dropped before that.
#include <cstddef>
#include <string>

#include "TMBError.h"

class TMJTemporaryImageFile {
public:
    // Writes at and of this many bytes go past the page cache while the file system allows it.
    static constexpr std::size_t directWriteAlignment = 4096;

    explicit TMJTemporaryImageFile(std::string imageFilePath);
    ~TMJTemporaryImageFile();
    TMJTemporaryImageFile(const TMJTemporaryImageFile&) = delete;
    TMJTemporaryImageFile& operator=(const TMJTemporaryImageFile&) = delete;

    // Creates the file exclusively in the image file's folder. Errors name the folder.
    bool create(TMBErrorRef* error);
    // Appends all bytes; answers 0 or the errno value of the failure. Whole blocks from an aligned
    // buffer are written directly to the disk; anything else goes through the page cache, and so
    // does everything after it.
    int append(const char* bytes, std::size_t length);
    // Flushes the file to the disk, closes it and moves it over the image file.
    bool replaceImageFile(TMBErrorRef* error);
    // The "cannot be written" error of the image file for an errno value.
    bool writeError(TMBErrorRef* error, int code) const;

    // The folder of a file path; "." for a bare name.
    static std::string folderOf(const std::string& path);

    const std::string& path() const { return path_; }
    bool writesDirectly() const { return writesDirectly_; }

private:
    bool openExclusively(const std::string& path);
    void stopDirectWrites();
    bool closeFile();
    void syncFolder() const;

    std::string imageFilePath_;
    std::string path_;
    int fd_ = -1;
    bool writesDirectly_ = false;
};
