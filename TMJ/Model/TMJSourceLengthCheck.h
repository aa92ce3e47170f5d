#pragma once
// Re-checks, just before an image writer reads them, that the host files a volume's source files come
// from still have the lengths the volume was laid out with. The source digest covers the navigation
// files and only the head of each stream, so a stream file changed since the job was opened would
// otherwise be written cut short or padded: such a file refuses the image, named in the error.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBError.h"

class TMBSourceVolume;
class TMBVirtualUDFVolume;

class TMJSourceLengthCheck {
public:
    // The source files (and mirrors of them) of the volume's current arrangement that come from files of
    // the folder source, in the order their data lies on the volume. A UDF image source has no host
    // files of its own to check.
    TMJSourceLengthCheck(TMBVirtualUDFVolume& volume, TMBSourceVolume& sourceVolume);

    // Checks every file whose data begins before the end of the byte range and that was not checked
    // yet (the writer asks in increasing order). False with an error naming the changed file.
    bool verifyFilesBeginningBefore(uint64_t endByteOffset, TMBErrorRef* error);

    std::size_t fileCount() const { return files_.size(); }

private:
    struct File {
        uint64_t firstByteOffset = 0;
        std::string hostPath;
        uint64_t byteLength = 0;
    };
    std::vector<File> files_;
    std::size_t nextFile_ = 0;
};
