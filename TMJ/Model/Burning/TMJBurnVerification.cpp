/*
 * Runs the bytes read back through a digest producer chunk by chunk, in order from offset 0, and
 * compares the resulting SHA-1 with the expected one. The read data itself is thrown away; the
 * buffer is reused for the next chunk.
 */
#include "TMJBurnVerification.h"

#include <cmath>
#include <vector>

#include "TMBDigestDataProducer.h"
#include "TMBFormat.h"
#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMJDiscImageWriter.h"
#include "TMJStrings.h"

std::string TMJBurnVerification::hexDigest(const Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        // High half first: 0xA7 becomes "a7", so 20 bytes give 40 characters.
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

bool TMJBurnVerification::verifyWrittenBytes(TMJBurnReadBackProducer& readBack, const Digest& expected, const std::string& device,
                                             TMBProgress* progress, TMBErrorRef* error) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    const uint64_t length = readBack.dataByteLength();
    TMBRef<TMBDigestDataProducer> digest =
        TMBDigestDataProducer::dataProducerWithDataByteLength(length, TMBRef<TMBDataProducer>(&readBack));
    const uint64_t chunk = TMJDiscImageWriter::chunkByteLength;
    if (progress) {
        progress->setActionName(strings.format(TMJMessage::burnVerifying, device));
        progress->setProgressMinimum(0);
        // Rounded up so that a short last chunk counts: 100 sectors in chunks of 30 make 4 steps,
        // the last with 10 sectors.
        progress->setProgressMaximum(std::ceil(static_cast<double>(length) / static_cast<double>(chunk)));
        progress->setProgressCurrent(0);
    }
    std::vector<uint8_t> buffer(chunk);
    for (uint64_t offset = 0, done = 0; offset < length; offset += chunk) {
        // Cancelling takes effect between chunks; a read in progress is finished first.
        if (progress && (progress->progressShouldCancel() || progress->progressIsCancelled())) return TMBShared::returnCancel(error);
        const uint64_t count = std::min(chunk, length - offset);
        if (!digest->produceDataInBuffer(buffer.data(), count, offset)) {
            // The digest producer reports just true or false, so the reason is fetched from the
            // read-back producer beneath it. It has none when the range was refused before
            // reading, hence the general message below.
            if (TMBErrorRef reason = readBack.readError()) {
                if (error) *error = reason;
                return false;
            }
            return TMBShared::returnError(error, strings.format(TMJMessage::burnReadBackFailed, device, offset, std::string("no data")));
        }
        if (progress) progress->setProgressCurrent(static_cast<double>(++done));
    }
    Digest found{};
    digest->getVolumeDigest(found);
    if (found == expected) return true;
    return TMBShared::returnError(error, strings.format(TMJMessage::burnVerifyMismatch, length / TMJDiscImageWriter::sectorSize, device,
                                                       hexDigest(found), hexDigest(expected)));
}
