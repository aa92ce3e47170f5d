/*
 * Makes one pass over a transport stream file, joining the packets of a single PID into PES
 * packets, those into graphics segments, and the segments into display sets for a TMDIGStream. The
 * volume overload finds the file and borrows its data producer, and the producer overload does the
 * parsing. Three locals carry the state across chunk borders: the PES packet being filled, the
 * display set being gathered, and the stream, which stays null until a first set has ended. A unit
 * start hands over the previous packet before a new one begins, so the last packet is flushed
 * after the loop.
 */
#include "TMDIGStreamReader.h"

#include "TMBDataProducer.h"
#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMBSourceFile.h"
#include "TMBSourceVolume.h"
#include "TMBTransportPacket.h"
#include "TMDContent.h"
#include "TMDContentReader.h"
#include "TMDObjectsStrings.h"

namespace {

// Adds the bytes to the progress value; false with the cancel error when the work should stop.
bool advance(TMBProgress* progress, uint64_t byteLength, TMBErrorRef* error) {
    if (!progress) return true;
    progress->setProgressCurrent(progress->progressCurrent() + double(byteLength));
    if (progress->progressShouldCancel() || progress->progressIsCancelled()) return TMBShared::returnCancel(error);
    return true;
}

}  // namespace

TMBRef<TMDIGStream> TMDIGStreamReader::igStreamForClipNumber(uint32_t clipNumber, TMBSourceVolume& sourceVolume,
                                                             TMBProgress* progress, TMBErrorRef* error,
                                                             const TMBTransactionObject* rootObject) {
    std::string name = TMDContent::fileNameWithFileNumber(clipNumber, "m2ts");
    std::string path = TMDContentReader::displayPath(TMDContentReader::streamPath, name);
    if (progress) progress->setActionName(TMDObjectsStrings::table().format(TMDObjectsMessage::readingFile, name));
    TMBRef<TMBSourceNode> node = sourceVolume.nodeForPath(TMDContentReader::streamPath, name);
    TMBSourceFile* file = node ? node->asFile() : nullptr;
    if (!file) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileUnreadable, path));
        return {};
    }
    TMBRef<TMBDataProducer> producer = file->dataProducer();
    if (!producer) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileHasNoData, path));
        return {};
    }
    TMBRef<TMDIGStream> stream = igStreamForClipNumber(clipNumber, *producer, progress, error, rootObject);
    // Reached whether or not parsing succeeded, so the producer is given back before a null stream
    // is returned too.
    producer->releaseDataProducer();
    return stream;
}

TMBRef<TMDIGStream> TMDIGStreamReader::igStreamForClipNumber(uint32_t clipNumber, TMBDataProducer& dataProducer,
                                                             TMBProgress* progress, TMBErrorRef* error,
                                                             const TMBTransactionObject* rootObject) {
    // The error is set in advance so that the bare returns below report an unreadable stream.
    // Cancelling replaces it through advance(), and success clears it at the end.
    TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::igStreamUnreadable, clipNumber));
    const uint64_t length = dataProducer.dataByteLength();
    // Whole aligned units keep the packet slices below inside the chunk: 620544 bytes are read as
    // 614400 and then 6144, which is 3200 and 32 packets of 192 bytes.
    if (length % TMBTransportPacket::alignedUnitByteLength) return {};
    constexpr uint32_t packetLength = TMBTransportPacket::sourcePacketByteLength;
    std::vector<uint8_t> buffer(std::min<uint64_t>(chunkByteLength, length));
    TMBRef<TMBPesPacket> pesPacket;
    TMDIGStream::DisplaySet displaySet;
    TMBRef<TMDIGStream> stream;
    uint32_t packetNumber = 0;
    for (uint64_t offset = 0; offset < length;) {
        uint64_t chunk = std::min<uint64_t>(chunkByteLength, length - offset);
        if (!dataProducer.produceDataInBuffer(buffer.data(), chunk, offset)) return {};
        // The number counts packets of other PIDs too, because the increment sits in the loop
        // header and runs on after a chunk ends.
        for (uint64_t position = 0; position < chunk; position += packetLength, ++packetNumber) {
            std::span<const uint8_t> bytes = std::span<const uint8_t>(buffer).subspan(position, packetLength);
            if (TMBTransportPacket::pidFromBytes(bytes) != TMDIGStream::streamPid) continue;
            if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes)) {
                // Appending no bytes closes the packet in progress. At the first unit start there
                // is none, and appendPesPacket accepts the null.
                if (pesPacket && !pesPacket->appendTransportPacketBytes({}, 0)) return {};
                if (!appendPesPacket(pesPacket, displaySet, stream, rootObject)) return {};
                pesPacket = TMBPesPacket::packetFromTransportPacketBytes(bytes, packetNumber);
                if (!pesPacket) return {};
            } else if (!pesPacket || !pesPacket->appendTransportPacketBytes(bytes, packetNumber)) {
                return {};
            }
        }
        offset += chunk;
        if (!advance(progress, chunk, error)) return {};
    }
    if (pesPacket && !pesPacket->appendTransportPacketBytes({}, 0)) return {};
    if (!appendPesPacket(pesPacket, displaySet, stream, rootObject)) return {};
    // Segments left over mean the last set had no end segment. The empty set tells the stream to
    // finish, so it must come after the last real one.
    if (!displaySet.empty() || !stream || !stream->appendDisplaySet({})) return {};
    if (error) *error = nullptr;
    return stream;
}

bool TMDIGStreamReader::appendPesPacket(const TMBRef<TMBPesPacket>& packet, TMDIGStream::DisplaySet& displaySet,
                                        TMBRef<TMDIGStream>& stream, const TMBTransactionObject* rootObject) {
    if (!packet) return true;
    if (packet->streamID() != TMBPesPacket::privateStream1ID) return false;
    TMDGraphicsSegmentRef segment;
    // A segment may span several PES packets: while the last one gathered is incomplete, the next
    // packet continues it instead of starting another.
    if (displaySet.empty() || displaySet.back()->isComplete()) {
        segment = TMDGraphicsSegment::segmentFromPesPacket(*packet);
        if (!segment) return false;
        if (segment->segmentType() != TMDGraphicsSegment::endOfDisplaySet) displaySet.push_back(segment);
    } else {
        segment = displaySet.back();
        if (!segment->appendPesPacket(*packet)) return false;
    }
    if (!segment->isComplete() || segment->segmentType() != TMDGraphicsSegment::endOfDisplaySet) return true;
    if (!stream) {
        stream = TMDIGStream::streamWithDisplaySet(displaySet, rootObject);
        if (!stream) return false;
    } else if (!stream->appendDisplaySet(displaySet)) {
        return false;
    }
    // Without this the next set would repeat these segments, and the leftover check at the end of
    // the file would fail.
    displaySet.clear();
    return true;
}
