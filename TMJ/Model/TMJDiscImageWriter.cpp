/*
 * Pulls an image from a data producer in chunks and writes it to a temporary file that takes the
 * target's place as the last step. The calling thread produces the chunks straight into the batch
 * buffers of a TMJDoubleBufferedWriter, whose own thread appends them to the file. A failed write
 * therefore shows up only at a later submit or at the final finish.
 */
#include "TMJDiscImageWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "TMBDataProducer.h"
#include "TMBFormat.h"
#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMJDoubleBufferedWriter.h"
#include "TMJStrings.h"
#include "TMJTemporaryFile.h"

namespace fs = std::filesystem;

bool TMJDiscImageWriter::verifyImageFilePath(const std::string& imageFilePath, TMBErrorRef* error) {
    return TMJTemporaryFile::verifyTargetPath(imageFilePath, TMJTemporaryFile::Contents::image, error);
}

bool TMJDiscImageWriter::writeImageWithDataProducer(TMBDataProducer& producer, const std::string& imageFilePath,
                                                    TMBProgress* progress, const Hooks& hooks, TMBErrorRef* error) {
    if (!verifyImageFilePath(imageFilePath, error)) return false;
    TMJTemporaryFile file(TMJTemporaryFile::resolvedTargetPath(imageFilePath), TMJTemporaryFile::Contents::image);
    if (!file.create(error)) return false;
    if (!writeChunks(producer, file, progress, hooks, error)) return false;
    // Reached only when every chunk is in the file; any earlier return leaves the target alone.
    return file.replaceTarget(error);
}

// Reads a failed chunk again sector by sector, overwriting the buffer, whose chunk is given up
// anyway. If the third sector of the chunk at 61440 fails, the answer is 61440 + 2 * 2048 = 65536,
// which is sector 32.
uint64_t TMJDiscImageWriter::firstUnreadableOffset(TMBDataProducer& producer, char* buffer, uint64_t length,
                                                  uint64_t offset) {
    for (uint64_t sector = offset; sector < offset + length; sector += sectorSize)
        if (!producer.produceDataInBuffer(buffer, std::min<uint64_t>(sectorSize, offset + length - sector), sector)) return sector;
    // Each sector could be read this time, so the start of the chunk stands for the place.
    return offset;
}

bool TMJDiscImageWriter::writeChunks(TMBDataProducer& producer, TMJTemporaryFile& file, TMBProgress* progress,
                                     const Hooks& hooks, TMBErrorRef* error) {
    const uint64_t total = producer.dataByteLength();
    // Rounds up: 150000 bytes make 3 chunks, the last of 27120 bytes. A total of 0 makes none.
    const uint64_t chunks = (total + chunkByteLength - 1) / chunkByteLength;
    if (progress) {
        progress->setProgressIsIndeterminate(false);
        progress->setProgressMinimum(0);
        progress->setProgressMaximum(static_cast<double>(chunks));
        progress->setProgressCurrent(0);
        progress->setActionName(hooks.actionName.empty() ? TMJStrings::table().text(TMJMessage::writingVolumeData)
                                                         : hooks.actionName);
    }
    if (const int code = file.reserve(total)) return file.writeError(error, code);
    // On an early return the writer's destructor joins its thread before the caller disposes of
    // the file, so no append can run on a file that is gone.
    TMJDoubleBufferedWriter writer(batchByteLength, [&file](const char* bytes, std::size_t length) {
        return file.append(bytes, length);
    });
    std::size_t batched = 0;
    uint64_t chunk = 0;
    for (uint64_t offset = 0; offset < total; offset += chunkByteLength) {
        if (progress) {
            progress->setProgressCurrent(static_cast<double>(++chunk));
            if (progress->progressShouldCancel() || progress->progressIsCancelled()) return TMBShared::returnCancel(error);
        }
        const uint64_t length = std::min<uint64_t>(chunkByteLength, total - offset);
        if (hooks.checkBeforeReading && !hooks.checkBeforeReading(offset, length, error)) return false;
        // Fetched anew for each chunk, because a submit switches to the other buffer.
        char* buffer = writer.buffer() + batched;
        if (!producer.produceDataInBuffer(buffer, length, offset)) {
            const uint64_t failed = firstUnreadableOffset(producer, buffer, length, offset);
            std::string where = hooks.describeOffset ? hooks.describeOffset(failed) : TMBFormat("sector %qu", failed / sectorSize);
            return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::volumeDataUnreadable, where));
        }
        batched += static_cast<std::size_t>(length);
        // Equality is enough: only the last chunk can be short, so the sum grows in whole chunks
        // and meets 64 * 61440 = 3932160 exactly.
        if (batched == batchByteLength) {
            if (!writer.submit(batched)) return file.writeError(error, writer.failure());
            batched = 0;
        }
    }
    // Hands over the rest, possibly 0 bytes, which submit accepts. Without finish, a failure in
    // the last batch would go unnoticed and the target would be replaced.
    if (!writer.submit(batched) || !writer.finish()) return file.writeError(error, writer.failure());
    if (progress) {
        progress->setProgressCurrent(static_cast<double>(chunks));
        progress->setActionName("");
    }
    return true;
}
