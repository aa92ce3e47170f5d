/*
 * Gathers the payloads of transport packets into bytes_, or writes a fresh header and payload
 * there, and later cuts bytes_ into transport packets again. A gathered packet starts with the
 * header check in checkFirstPayload, grows through the append methods and ends when the declared
 * length is reached or, for an unbounded one, when finish is called. The header getters read
 * straight from bytes_, so they rely on that check having passed. Payload access and splitting
 * need isComplete_. packetDataVersion_ ties a transport packet producer to the bytes it was made
 * for, and a producer with an older version is refused.
 */
#include "TMBPesPacket.h"

#include <algorithm>
#include <atomic>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBMutableTransportPacket.h"
#include "TMBPacketsStrings.h"
#include "TMBShared.h"
#include "TMBTransportPacketProducer.h"

namespace {
// The first time stamp follows the nine fixed header bytes and the second follows the first, 9 + 5
// = 14, so the DTS offset holds only when a PTS is present.
constexpr uint32_t ptsOffset = 9;
constexpr uint32_t dtsOffset = 14;
// The four bits before a time stamp tell which one it is, and the PTS prefix also announces
// whether a DTS follows. This is why the PTS writers look at the DTS flag.
constexpr uint8_t ptsAlonePrefix = 0x2;
constexpr uint8_t ptsBeforeDtsPrefix = 0x3;
constexpr uint8_t dtsPrefix = 0x1;
constexpr uint32_t packetStartCodePrefix = 0x000001;
constexpr uint32_t pesPacketLengthOffset = 4;
// The length field counts only what comes after it, so the whole packet is these 6 bytes plus the
// field's value.
constexpr uint32_t lengthFieldEnd = 6;  // start code, stream id and the length field itself
constexpr uint8_t markerBits = 0x80;    // the '10' that opens the first flag byte

// One counter serves all packets, so two packets do not share a version either. It starts at 1,
// which leaves 0 free to mean "missing" in a producer's context. Relaxed order is enough because
// only the uniqueness of the number matters, not the order of other memory accesses.
uint64_t nextPacketDataVersion() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// "Source packet 12 of PID 0x1400", or without a number when it is unknown.
std::string sourcePacketName(std::span<const uint8_t> bytes, uint32_t packetNumber) {
    uint32_t pid = TMBTransportPacket::pidFromBytes(bytes);
    if (packetNumber == TMBTransportPacket::unknownPacketNumber) return TMBPacketsStrings::table().format(TMBPacketsMessage::unnumberedSourcePacket, pid);
    return TMBPacketsStrings::table().format(TMBPacketsMessage::numberedSourcePacket, packetNumber, pid);
}

// The texts are only formatted when the caller asked for the error.
template <class... Args>
bool fail(TMBErrorRef* error, TMBPacketsMessage::Key message, const Args&... arguments) {
    if (!error) return false;
    return TMBShared::returnError(error, TMBPacketsStrings::table().format(message, arguments...));
}

// Tests `error` itself although fail does so too: the source packet's name is an argument and
// would otherwise be built before fail could skip the work.
template <class... Args>
bool failForPacket(TMBErrorRef* error, TMBPacketsMessage::Key message, std::span<const uint8_t> bytes, uint32_t packetNumber,
                   const Args&... arguments) {
    if (!error) return false;
    return fail(error, message, sourcePacketName(bytes, packetNumber), arguments...);
}

// The 5-byte time stamp layout: prefix, bits 32-30, marker; bits 29-15, marker; bits 14-0, marker.
void appendTimeStamp(TMBByteWriter& writer, uint8_t prefix, uint64_t value) {
    // With prefix 0x2 the value 90000 splits into 0, 2 and 24464 and becomes the bytes 21 00 05 BF
    // 21. Bits above the 33rd are masked off.
    writer.u8(uint8_t((prefix << 4) | (((value >> 30) & 0x07) << 1) | 0x01));
    writer.u16(uint16_t((((value >> 15) & 0x7FFF) << 1) | 0x01));
    writer.u16(uint16_t(((value & 0x7FFF) << 1) | 0x01));
}
}  // namespace

TMBRef<TMBPesPacket> TMBPesPacket::packetFromTransportPacket(const TMBTransportPacket& packet, TMBErrorRef* error) {
    return packetFromTransportPacketBytes(packet.bytes(), packet.packetNumber(), error);
}

TMBRef<TMBPesPacket> TMBPesPacket::packetFromTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber,
                                                                  TMBErrorRef* error) {
    TMBRef<TMBPesPacket> packet(new TMBPesPacket());
    if (!packet->initWithTransportPacketBytes(bytes, packetNumber, error)) return nullptr;
    return packet;
}

// Checks everything before it sets a member. Sync comes first, since the PID and the flags mean
// nothing in a packet that is out of sync.
bool TMBPesPacket::initWithTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber, TMBErrorRef* error) {
    uint8_t sync = TMBTransportPacket::syncByteFromBytes(bytes);
    if (sync != TMBTransportPacket::syncByteValue) return failForPacket(error, TMBPacketsMessage::outOfSync, bytes, packetNumber, sync);
    if (!TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes))
        return failForPacket(error, TMBPacketsMessage::noPayloadUnitStart, bytes, packetNumber);
    if (!checkFirstPayload(bytes, packetNumber, error)) return false;
    std::span<const uint8_t> payload = TMBTransportPacket::payloadFromBytes(bytes);
    streamPid_ = TMBTransportPacket::pidFromBytes(bytes);
    bytes_.assign(payload.begin(), payload.end());
    // Must be set before addPacketSourceRange, which records nothing while the flag is false.
    hasPacketSourceRanges_ = packetNumber != TMBTransportPacket::unknownPacketNumber;
    addPacketSourceRange(bytes, packetNumber);
    // Reads the length field out of bytes_, so it has to follow the assign. A length field of 178
    // gives 6 + 178 = 184 bytes, which one full payload already completes.
    isComplete_ = isBounded() && bytes_.size() == expectedPacketByteLength();
    packetDataVersion_ = nextPacketDataVersion();
    return true;
}

// The fixed header: start code prefix, stream id, packet length, two flag bytes, header data length.
bool TMBPesPacket::checkFirstPayload(std::span<const uint8_t> bytes, uint32_t packetNumber, TMBErrorRef* error) const {
    std::span<const uint8_t> payload = TMBTransportPacket::payloadFromBytes(bytes);
    TMBByteReader header(payload);
    uint32_t startCode = header.u24();
    header.u8();
    uint32_t pesLength = header.u16();
    uint8_t firstFlags = header.u8();
    uint8_t secondFlags = header.u8();
    uint8_t headerDataLength = header.u8();
    // The result of the reads is judged once, after all of them, so a payload with fewer than nine
    // bytes is refused here together with a wrong start code or wrong top bits in the first flag
    // byte.
    if (!header.ok() || startCode != packetStartCodePrefix || (firstFlags & 0xC0) != markerBits)
        return failForPacket(error, TMBPacketsMessage::noPesHeader, bytes, packetNumber);
    std::size_t length = payload.size();
    uint32_t headerLength = fixedHeaderByteLength + headerDataLength;
    // Zero means unbounded and skips these tests. Otherwise the field must cover at least the two
    // flag bytes and the header data length (3), everything this first payload holds, and the
    // whole header. With a payload of 184 bytes, 177 is refused because 6 + 177 = 183.
    if (pesLength != 0 && (pesLength < 3 || lengthFieldEnd + pesLength < length || lengthFieldEnd + pesLength < headerLength))
        return failForPacket(error, TMBPacketsMessage::pesLengthDoesNotFit, bytes, packetNumber, pesLength);
    // The complete header has to lie in the first payload. Later code finds the time stamps and
    // the start of the payload without checking again.
    if (length < headerLength) return failForPacket(error, TMBPacketsMessage::pesHeaderDoesNotFit, bytes, packetNumber, headerDataLength);
    uint32_t timeStampsLength = ((secondFlags & 0x80) ? timeStampByteLength : 0) + ((secondFlags & 0x40) ? timeStampByteLength : 0);
    // Each flagged time stamp needs 5 bytes of header data, so both flags need 10. Without this
    // test timeStampAt could read payload bytes as a time stamp.
    if (headerDataLength < timeStampsLength) return failForPacket(error, TMBPacketsMessage::pesHeaderTooShortForTimeStamps, bytes, packetNumber, headerDataLength);
    return true;
}

bool TMBPesPacket::appendTransportPacket(const TMBTransportPacket* packet, TMBErrorRef* error) {
    if (!packet) return finish(error);
    return appendTransportPacketBytes(packet->bytes(), packet->packetNumber(), error);
}

// Makes all its checks before the first change, so a refused source packet leaves the gathered
// bytes, the ranges and the version as they were. A packet with the payload unit start flag
// belongs to the next PES packet and is refused even when this one is unbounded; the caller has to
// finish this one and start another.
bool TMBPesPacket::appendTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber, TMBErrorRef* error) {
    if (bytes.empty()) return finish(error);
    uint8_t sync = TMBTransportPacket::syncByteFromBytes(bytes);
    if (sync != TMBTransportPacket::syncByteValue) return failForPacket(error, TMBPacketsMessage::outOfSync, bytes, packetNumber, sync);
    if (TMBTransportPacket::pidFromBytes(bytes) != streamPid_)
        return failForPacket(error, TMBPacketsMessage::otherPid, bytes, packetNumber, streamPid_);
    if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes))
        return failForPacket(error, TMBPacketsMessage::continuationStartsPacket, bytes, packetNumber);
    uint32_t length = TMBTransportPacket::payloadLengthFromBytes(bytes);
    if (length == 0) return failForPacket(error, TMBPacketsMessage::continuationWithoutPayload, bytes, packetNumber);
    // Also refuses data after finish has closed an unbounded packet.
    if (isComplete_) return failForPacket(error, TMBPacketsMessage::packetAlreadyComplete, bytes, packetNumber);
    // A bounded packet must end exactly at the end of a payload. If 10 bytes are still expected, a
    // continuation that carries 184 is refused whole, not cut.
    if (isBounded() && bytes_.size() + length > expectedPacketByteLength())
        return failForPacket(error, TMBPacketsMessage::packetLengthOverflow, bytes, packetNumber, expectedPacketByteLength());
    if (!isBounded() && bytes_.size() + length > maximumUnboundedPacketByteLength)
        return failForPacket(error, TMBPacketsMessage::unboundedPacketTooLong, bytes, packetNumber, maximumUnboundedPacketByteLength);
    std::span<const uint8_t> payload = TMBTransportPacket::payloadFromBytes(bytes);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    addPacketSourceRange(bytes, packetNumber);
    // An unbounded packet stays incomplete here whatever its size; only finish can complete it.
    isComplete_ = isBounded() && bytes_.size() == expectedPacketByteLength();
    packetDataVersion_ = nextPacketDataVersion();
    return true;
}

// May be called repeatedly. A bounded packet that is still short gives an error but keeps its
// state, so missing continuations can still be appended. Closing an unbounded packet leaves the
// version alone because no byte changes.
bool TMBPesPacket::finish(TMBErrorRef* error) {
    if (isComplete_) return true;
    if (isBounded()) return fail(error, TMBPacketsMessage::packetEndedEarly, streamPid_, bytes_.size(), expectedPacketByteLength());
    isComplete_ = true;
    return true;
}

void TMBPesPacket::addPacketSourceRange(std::span<const uint8_t> bytes, uint32_t packetNumber) {
    // One source packet without a number gives up the ranges for good: the flag stays false for
    // later appends, so the list is either complete or empty and does not have gaps.
    if (packetNumber == TMBTransportPacket::unknownPacketNumber) hasPacketSourceRanges_ = false;
    if (!hasPacketSourceRanges_) {
        packetSourceRanges_.clear();
        return;
    }
    // Widened to 64 bits before the multiplication, as stream files can exceed 4 GB. Packet number
    // 2 without an adaptation field gives 2 * 192 + 8 = 392, with a length of 184.
    uint64_t offset = uint64_t(packetNumber) * TMBTransportPacket::sourcePacketByteLength +
                      TMBTransportPacket::payloadByteOffsetFromBytes(bytes);
    packetSourceRanges_.push_back({offset, TMBTransportPacket::payloadLengthFromBytes(bytes)});
}

TMBRef<TMBPesPacket> TMBPesPacket::packetWithPayloadData(std::span<const uint8_t> payload, uint8_t streamID,
                                                         uint32_t streamPid, bool dataAlignmentIndicator, bool ptsFlag,
                                                         bool dtsFlag) {
    TMBRef<TMBPesPacket> packet(new TMBPesPacket());
    if (!packet->initWithPayloadData(payload, streamID, streamPid, dataAlignmentIndicator, ptsFlag, dtsFlag))
        return nullptr;
    return packet;
}

// Builds header and payload in one go, with time stamps of zero that writePts and writeDts can
// fill in later. For 100 payload bytes and a PTS, the header data length is 5, the total 114 and
// the length field 108. No source ranges are recorded, as these bytes come from no stream file.
bool TMBPesPacket::initWithPayloadData(std::span<const uint8_t> payload, uint8_t streamID, uint32_t streamPid,
                                       bool dataAlignmentIndicator, bool ptsFlag, bool dtsFlag) {
    if (dtsFlag && !ptsFlag)
        TMB_FAIL(className(), "initWithPayloadData:streamID:streamPid:dataAlignmentIndicator:ptsFlag:dtsFlag:",
                 "PES packet cannot be configured for DTS without PTS");
    if (streamID != privateStream1ID && streamID != privateStream2ID && streamID != videoStreamID) return false;
    uint32_t headerDataLength = (ptsFlag ? timeStampByteLength : 0) + (dtsFlag ? timeStampByteLength : 0);
    std::size_t total = payload.size() + fixedHeaderByteLength + headerDataLength;
    // Keeps total - 6 within the 16-bit length field. A larger value would be cut by the cast
    // below, and a result of 0 would read as unbounded.
    if (total > maximumPacketByteLength) return false;
    TMBByteWriter writer;
    writer.u24(packetStartCodePrefix);
    writer.u8(streamID);
    writer.u16(uint16_t(total - lengthFieldEnd));
    writer.u8(uint8_t(markerBits | (dataAlignmentIndicator ? 0x04 : 0)));
    writer.u8(uint8_t((ptsFlag ? 0x80 : 0) | (dtsFlag ? 0x40 : 0)));
    writer.u8(uint8_t(headerDataLength));
    if (ptsFlag) appendTimeStamp(writer, dtsFlag ? ptsBeforeDtsPrefix : ptsAlonePrefix, 0);
    if (dtsFlag) appendTimeStamp(writer, dtsPrefix, 0);
    writer.append(payload);
    bytes_ = writer.take();
    streamPid_ = streamPid;
    isComplete_ = true;
    packetDataVersion_ = nextPacketDataVersion();
    return true;
}

// Needs the PTS flag to be set already. Without it the five bytes at this offset are other header
// data or payload, and they would be overwritten.
void TMBPesPacket::writePts(uint64_t pts) { writeTimeStamp(ptsOffset, dtsFlag() ? ptsBeforeDtsPrefix : ptsAlonePrefix, pts); }

// Needs both flags, since the DTS has its place only behind a PTS.
void TMBPesPacket::writeDts(uint64_t dts) { writeTimeStamp(dtsOffset, dtsPrefix, dts); }

void TMBPesPacket::writeTimeStamp(uint32_t offset, uint8_t prefix, uint64_t value) {
    TMBByteWriter writer;
    appendTimeStamp(writer, prefix, value);
    overwrite(offset, writer);
}

// Takes the value of the field, which is the packet's size less 6, not the whole size. It must not
// exceed 65535, because higher bits are dropped.
void TMBPesPacket::writePesPacketLength(std::size_t length) {
    TMBByteWriter writer;
    writer.u16(uint16_t(length));
    overwrite(pesPacketLengthOffset, writer);
}

// Replaces bytes in place and cannot lengthen the packet. The version stays as it is;
// renewPacketDataVersion is the separate step that makes existing producers stale.
void TMBPesPacket::overwrite(uint32_t offset, const TMBByteWriter& writer) {
    if (offset + writer.size() > bytes_.size()) TMB_FAIL(className(), "overwrite", "Invalid PES packet field offset");
    std::ranges::copy(writer.bytes(), bytes_.begin() + offset);
}

// Undoes appendTimeStamp: each shift by one drops a marker bit, and the mask removes the prefix.
// The bytes 21 00 05 BF 21 give (2 << 15) + 24464 = 90000.
uint64_t TMBPesPacket::timeStampAt(uint32_t offset) const {
    TMBByteReader reader(bytes_);
    reader.seek(offset);
    uint64_t high = (reader.u8() >> 1) & 0x07;
    uint64_t middle = reader.u16() >> 1;
    uint64_t low = reader.u16() >> 1;
    return (high << 30) | (middle << 15) | low;
}

uint32_t TMBPesPacket::pesPacketLength() const {
    TMBByteReader reader(bytes_);
    reader.seek(pesPacketLengthOffset);
    return reader.u16();
}

uint64_t TMBPesPacket::pts() const { return ptsFlag() ? timeStampAt(ptsOffset) : 0; }

// A DTS flag without a PTS flag is not enough, because the fixed DTS offset assumes a PTS in
// front. The answer is then that of pts(), which is 0.
uint64_t TMBPesPacket::dts() const { return ptsFlag() && dtsFlag() ? timeStampAt(dtsOffset) : pts(); }

std::span<const uint8_t> TMBPesPacket::packetData() const {
    if (!isComplete_) return {};
    // The span looks into bytes_, so it must not be used after the vector has been resized.
    return bytes_;
}

void TMBPesPacket::requireComplete(const char* operation) const {
    if (!isComplete_) TMB_FAIL(className(), operation, "Payload not available from incomplete PES packet");
}

// Lowers the flag as well as clearing the list; otherwise a later append would start a list that
// lacks the earlier payloads.
void TMBPesPacket::dropPacketSourceRanges() {
    packetSourceRanges_.clear();
    hasPacketSourceRanges_ = false;
}

void TMBPesPacket::renewPacketDataVersion() { packetDataVersion_ = nextPacketDataVersion(); }

uint32_t TMBPesPacket::payloadByteOffset() const {
    requireComplete("payloadByteOffset");
    // Skips all header data, not just the time stamps. With only a PTS this is 9 + 5 = 14.
    return fixedHeaderByteLength + headerDataLength();
}

std::size_t TMBPesPacket::payloadByteLength() const {
    requireComplete("payloadByteLength");
    return bytes_.size() - payloadByteOffset();
}

std::span<const uint8_t> TMBPesPacket::payloadData() const {
    requireComplete("payloadData");
    return std::span<const uint8_t>(bytes_).subspan(payloadByteOffset());
}

// Copies all or nothing. An empty payload also gives 0, so the result alone does not tell it from
// a buffer that is too small.
std::size_t TMBPesPacket::getPayloadIntoBytes(std::span<uint8_t> buffer) const {
    std::span<const uint8_t> payload = payloadData();
    if (buffer.size() < payload.size()) return 0;
    std::ranges::copy(payload, buffer.begin());
    return payload.size();
}

uint64_t TMBPesPacket::transportPacketCount(uint64_t length, uint64_t firstCapacity, uint64_t otherCapacity) {
    if (length == 0) return 0;
    if (length <= firstCapacity) return 1;
    // Rounds the rest up to whole packets. For 400 bytes and capacities of 184, 216 bytes remain
    // after the first packet and (216 + 183) / 184 = 2, so the count is 3. The early returns keep
    // the unsigned subtraction from wrapping.
    return 1 + (length - firstCapacity + otherCapacity - 1) / otherCapacity;
}

TMBRef<TMBTransportPacketProducer> TMBPesPacket::transportPacketProducerWithPid(uint32_t pid) {
    requireComplete("transportPacketProducerWithPid:");
    // The capacities are measured on two empty packets, one with and one without the start flag,
    // and stored in the context. Counting and cutting later use the same numbers and so agree on
    // where each piece begins.
    uint32_t firstCapacity = TMBTransportPacket::packetWithPayloadData({}, true, pid)->maximumPayloadByteLength();
    uint32_t otherCapacity = TMBTransportPacket::packetWithPayloadData({}, false, pid)->maximumPayloadByteLength();
    TMBValue context = TMBValue::Dictionary{};
    context.set(pidKey, pid);
    context.set(firstPacketByteLengthKey, firstCapacity);
    context.set(otherPacketByteLengthKey, otherCapacity);
    context.set(producerDataVersionKey, static_cast<unsigned long long>(packetDataVersion_));
    uint64_t count = transportPacketCount(bytes_.size(), firstCapacity, otherCapacity);
    return TMBTransportPacketProducer::packetProducerWithPacketCount(count, this, context);
}

// Called before any producer's context is used. The producer must have been made for this very
// object and for its present bytes.
void TMBPesPacket::checkTransportPacketProducer(const TMBTransportPacketProducer& producer) const {
    if (producer.packetSource() != static_cast<const TMBTransportPacketProductionSourceProtocol*>(this))
        TMB_FAIL(className(), "packetAtIndex:packetProducer:", "Invalid PES transport packet producer");
    const TMBValue& context = producer.context();
    // Zero stands for a missing entry, so the PID, both capacities and the version all have to be
    // non-zero.
    for (const char* key : {pidKey, firstPacketByteLengthKey, otherPacketByteLengthKey, producerDataVersionKey})
        if (context[key].uint64Value() == 0)
            TMB_FAIL(className(), "packetAtIndex:packetProducer:", "Missing context for PES transport packet producer");
    if (context[producerDataVersionKey].uint64Value() != packetDataVersion_)
        TMB_FAIL(className(), "packetAtIndex:packetProducer:", "Data version changed for PES transport packet producer");
}

// The packets this packet really fills; a producer whose count was raised pads with null packets.
uint64_t TMBPesPacket::packetCountWithPacketProducer(const TMBTransportPacketProducer& producer) {
    checkTransportPacketProducer(producer);
    const TMBValue& context = producer.context();
    return transportPacketCount(bytes_.size(), context[firstPacketByteLengthKey].uint64Value(),
                                context[otherPacketByteLengthKey].uint64Value());
}

TMBRef<TMBTransportPacket> TMBPesPacket::packetAtIndex(uint64_t index, const TMBTransportPacketProducer& producer) {
    uint64_t count = packetCountWithPacketProducer(producer);
    // The second bound matters when the producer's count was raised: past the real count, `start`
    // would lie beyond bytes_ and the subtraction below would wrap around.
    if (index >= producer.packetCount() || index >= count)
        TMB_FAIL(className(), "packetAtIndex:packetProducer:", "Invalid packet index for PES transport packet producer");
    const TMBValue& context = producer.context();
    uint64_t firstCapacity = context[firstPacketByteLengthKey].uint64Value();
    uint64_t otherCapacity = context[otherPacketByteLengthKey].uint64Value();
    // For 400 bytes and capacities of 184, index 2 starts at 184 + 184 * 1 = 368 and takes the
    // last 32 bytes. Only index 0 carries the payload unit start flag.
    uint64_t start = index == 0 ? 0 : firstCapacity + otherCapacity * (index - 1);
    uint64_t length = std::min<uint64_t>(index == 0 ? firstCapacity : otherCapacity, bytes_.size() - start);
    auto pid = uint32_t(context[pidKey].uint64Value());
    return TMBMutableTransportPacket::packetWithPayloadData(std::span<const uint8_t>(bytes_).subspan(start, length),
                                                            index == 0, pid);
}

std::string TMBPesPacket::description() const {
    return TMBFormat("<%@ PID 0x%.4lx, stream id 0x%.2lx, %ld bytes, %@>", className(), streamPid_, streamID(),
                     bytes_.size(), isComplete_ ? "complete" : "incomplete");
}
