#pragma once
// Writes a volume image pulled from a data producer into an image file: through a new file beside the
// target that replaces the target only once every byte is written and on the disk, in 61440-byte chunks
// as the work of a progress operation (progress, cancellation). Whatever goes wrong, the partly written
// file is removed and an existing file at the target is left as it was.
#include <cstdint>
#include <functional>
#include <string>

#include "TMBError.h"

class TMBDataProducer;
class TMBProgress;
class TMJTemporaryFile;

class TMJDiscImageWriter {
public:
    static constexpr uint32_t sectorSize = 2048;
    static constexpr uint32_t chunkByteLength = 61440;  // 30 sectors
    // Chunks are gathered into batches of this many bytes for the file: one batch is written while the
    // next one is produced. Two batch buffers are all the memory the writing takes.
    static constexpr uint32_t batchByteLength = 64 * chunkByteLength;

    // Names the place of an unreadable byte offset of the image for the "cannot be read" error.
    using OffsetDescriber = std::function<std::string(uint64_t byteOffset)>;
    // Asked before the bytes [offset, offset + length) are produced; false (with the error) stops the
    // writing, which then leaves the target as it was.
    using ChunkCheck = std::function<bool(uint64_t byteOffset, uint64_t byteLength, TMBErrorRef* error)>;
    // What a caller adds to the writing: all optional.
    struct Hooks {
        OffsetDescriber describeOffset = {};
        ChunkCheck checkBeforeReading = {};
        // The progress action name while writing; "Writing volume data…" when empty.
        std::string actionName = {};
    };

    // Whether an image can be written at the path: it must not be a folder or any other existing
    // item that is not a file, and its folder must exist. Errors name the path.
    static bool verifyImageFilePath(const std::string& imageFilePath, TMBErrorRef* error);

    // Writes the producer's bytes to the path. False with the error (the cancel error after a
    // cancellation); the target is then untouched and no new file remains.
    static bool writeImageWithDataProducer(TMBDataProducer& producer, const std::string& imageFilePath,
                                           TMBProgress* progress, const Hooks& hooks, TMBErrorRef* error);

private:
    // The first sector of a chunk that the producer cannot deliver (to name it in the error).
    static uint64_t firstUnreadableOffset(TMBDataProducer& producer, char* buffer, uint64_t length, uint64_t offset);
    static bool writeChunks(TMBDataProducer& producer, TMJTemporaryFile& file, TMBProgress* progress,
                            const Hooks& hooks, TMBErrorRef* error);
};
