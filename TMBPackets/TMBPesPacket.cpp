#include "TMBPesPacket.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBMutableTransportPacket.h"
#include "TMBPacketsStrings.h"
#include "TMBShared.h"
#include "TMBTransportPacketProducer.h"

namespace {
constexpr uint32_t ptsOffset = 9;
constexpr uint32_t dtsOffset = 14;
constexpr uint8_t ptsAlonePrefix = 0x2;
constexpr uint8_t ptsBeforeDtsPrefix = 0x3;
constexpr uint8_t dtsPrefix = 0x1;

uint64_t nextPacketDataVersion() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// "Source packet 12 of PID 0x1400", or without a number when it is unknown.
std::string sourcePacketName(const uint8_t* bytes, uint32_t packetNumber) {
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

template <class... Args>
bool failForPacket(TMBErrorRef* error, TMBPacketsMessage::Key message, const uint8_t* bytes, uint32_t packetNumber,
                   const Args&... arguments) {
    if (!error) return false;
    return fail(error, message, sourcePacketName(bytes, packetNumber), arguments...);
}
}  // namespace

TMBRef<TMBPesPacket> TMBPesPacket::packetFromTransportPacket(const TMBTransportPacket& packet, TMBErrorRef* error) {
    return packetFromTransportPacketBytes(packet.bytes(), packet.packetNumber(), error);
}

TMBRef<TMBPesPacket> TMBPesPacket::packetFromTransportPacketBytes(const uint8_t* bytes, uint32_t packetNumber,
                                                                  TMBErrorRef* error) {
    TMBRef<TMBPesPacket> packet(new TMBPesPacket());
    if (!packet->initWithTransportPacketBytes(bytes, packetNumber, error)) return nullptr;
    return packet;
}

bool TMBPesPacket::initWithTransportPacketBytes(const uint8_t* bytes, uint32_t packetNumber, TMBErrorRef* error) {
    uint8_t sync = TMBTransportPacket::syncByteFromBytes(bytes);
    if (sync != TMBTransportPacket::syncByteValue) return failForPacket(error, TMBPacketsMessage::outOfSync, bytes, packetNumber, sync);
    if (!TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes))
        return failForPacket(error, TMBPacketsMessage::noPayloadUnitStart, bytes, packetNumber);
    if (!checkFirstPayload(bytes, packetNumber, error)) return false;
    uint32_t length = TMBTransportPacket::payloadLengthFromBytes(bytes);
    const uint8_t* payload = bytes + TMBTransportPacket::payloadByteOffsetFromBytes(bytes);
    streamPid_ = TMBTransportPacket::pidFromBytes(bytes);
    bytes_.assign(payload, payload + length);
    hasPacketSourceRanges_ = packetNumber != TMBTransportPacket::unknownPacketNumber;
    addPacketSourceRange(bytes, packetNumber);
    isComplete_ = isBounded() && bytes_.size() == expectedPacketByteLength();
    packetDataVersion_ = nextPacketDataVersion();
    return true;
}

bool TMBPesPacket::checkFirstPayload(const uint8_t* bytes, uint32_t packetNumber, TMBErrorRef* error) const {
    uint32_t length = TMBTransportPacket::payloadLengthFromBytes(bytes);
    const uint8_t* payload = bytes + TMBTransportPacket::payloadByteOffsetFromBytes(bytes);
    if (length <= 8 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1 || (payload[6] & 0xC0) != 0x80)
        return failForPacket(error, TMBPacketsMessage::noPesHeader, bytes, packetNumber);
    uint32_t pesLength = (uint32_t(payload[4]) << 8) | payload[5];
    uint32_t headerLength = fixedHeaderByteLength + payload[8];
    if (pesLength != 0 && (pesLength < 3 || 6 + pesLength < length || 6 + pesLength < headerLength))
        return failForPacket(error, TMBPacketsMessage::pesLengthDoesNotFit, bytes, packetNumber, pesLength);
    if (length < headerLength) return failForPacket(error, TMBPacketsMessage::pesHeaderDoesNotFit, bytes, packetNumber, payload[8]);
    uint32_t timeStampsLength = ((payload[7] & 0x80) ? timeStampByteLength : 0) + ((payload[7] & 0x40) ? timeStampByteLength : 0);
    if (payload[8] < timeStampsLength) return failForPacket(error, TMBPacketsMessage::pesHeaderTooShortForTimeStamps, bytes, packetNumber, payload[8]);
    return true;
}

bool TMBPesPacket::appendTransportPacket(const TMBTransportPacket* packet, TMBErrorRef* error) {
    if (!packet) return finish(error);
    return appendTransportPacketBytes(packet->bytes(), packet->packetNumber(), error);
}

bool TMBPesPacket::appendTransportPacketBytes(const uint8_t* bytes, uint32_t packetNumber, TMBErrorRef* error) {
    if (!bytes) return finish(error);
    uint8_t sync = TMBTransportPacket::syncByteFromBytes(bytes);
    if (sync != TMBTransportPacket::syncByteValue) return failForPacket(error, TMBPacketsMessage::outOfSync, bytes, packetNumber, sync);
    if (TMBTransportPacket::pidFromBytes(bytes) != streamPid_)
        return failForPacket(error, TMBPacketsMessage::otherPid, bytes, packetNumber, streamPid_);
    if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes))
        return failForPacket(error, TMBPacketsMessage::continuationStartsPacket, bytes, packetNumber);
    uint32_t length = TMBTransportPacket::payloadLengthFromBytes(bytes);
    if (length == 0) return failForPacket(error, TMBPacketsMessage::continuationWithoutPayload, bytes, packetNumber);
    if (isComplete_) return failForPacket(error, TMBPacketsMessage::packetAlreadyComplete, bytes, packetNumber);
    if (isBounded() && bytes_.size() + length > expectedPacketByteLength())
        return failForPacket(error, TMBPacketsMessage::packetLengthOverflow, bytes, packetNumber, expectedPacketByteLength());
    if (!isBounded() && bytes_.size() + length > maximumUnboundedPacketByteLength)
        return failForPacket(error, TMBPacketsMessage::unboundedPacketTooLong, bytes, packetNumber, maximumUnboundedPacketByteLength);
    const uint8_t* payload = bytes + TMBTransportPacket::payloadByteOffsetFromBytes(bytes);
    bytes_.insert(bytes_.end(), payload, payload + length);
    addPacketSourceRange(bytes, packetNumber);
    isComplete_ = isBounded() && bytes_.size() == expectedPacketByteLength();
    packetDataVersion_ = nextPacketDataVersion();
    return true;
}

bool TMBPesPacket::finish(TMBErrorRef* error) {
    if (isComplete_) return true;
    if (isBounded()) return fail(error, TMBPacketsMessage::packetEndedEarly, streamPid_, bytes_.size(), expectedPacketByteLength());
    isComplete_ = true;
    return true;
}

void TMBPesPacket::addPacketSourceRange(const uint8_t* bytes, uint32_t packetNumber) {
    if (packetNumber == TMBTransportPacket::unknownPacketNumber) hasPacketSourceRanges_ = false;
    if (!hasPacketSourceRanges_) {
        packetSourceRanges_.clear();
        return;
    }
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

bool TMBPesPacket::initWithPayloadData(std::span<const uint8_t> payload, uint8_t streamID, uint32_t streamPid,
                                       bool dataAlignmentIndicator, bool ptsFlag, bool dtsFlag) {
    if (dtsFlag && !ptsFlag)
        TMB_FAIL(className(), "initWithPayloadData:streamID:streamPid:dataAlignmentIndicator:ptsFlag:dtsFlag:",
                 "PES packet cannot be configured for DTS without PTS");
    if (streamID != privateStream1ID && streamID != privateStream2ID && streamID != videoStreamID) return false;
    uint32_t headerDataLength = (ptsFlag ? timeStampByteLength : 0) + (dtsFlag ? timeStampByteLength : 0);
    std::size_t total = payload.size() + fixedHeaderByteLength + headerDataLength;
    if (total > maximumPacketByteLength) return false;
    bytes_.assign(fixedHeaderByteLength + headerDataLength, 0);
    bytes_[2] = 0x01;
    bytes_[3] = streamID;
    bytes_[4] = uint8_t((total - 6) >> 8);
    bytes_[5] = uint8_t(total - 6);
    bytes_[6] = uint8_t(0x80 | (dataAlignmentIndicator ? 0x04 : 0));
    bytes_[7] = uint8_t((ptsFlag ? 0x80 : 0) | (dtsFlag ? 0x40 : 0));
    bytes_[8] = uint8_t(headerDataLength);
    if (ptsFlag) writePts(0);
    if (dtsFlag) writeDts(0);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    streamPid_ = streamPid;
    isComplete_ = true;
    packetDataVersion_ = nextPacketDataVersion();
    return true;
}

void TMBPesPacket::writePts(uint64_t pts) { writeTimeStamp(ptsOffset, dtsFlag() ? ptsBeforeDtsPrefix : ptsAlonePrefix, pts); }

void TMBPesPacket::writeDts(uint64_t dts) { writeTimeStamp(dtsOffset, dtsPrefix, dts); }

// The 5-byte time stamp layout: prefix, bits 32-30, marker; bits 29-15, marker; bits 14-0, marker.
void TMBPesPacket::writeTimeStamp(uint32_t offset, uint8_t prefix, uint64_t value) {
    uint8_t* b = bytes_.data() + offset;
    b[0] = uint8_t((prefix << 4) | (((value >> 30) & 0x07) << 1) | 0x01);
    b[1] = uint8_t(value >> 22);
    b[2] = uint8_t(((value >> 14) & 0xFE) | 0x01);
    b[3] = uint8_t(value >> 7);
    b[4] = uint8_t(((value << 1) & 0xFE) | 0x01);
}

uint64_t TMBPesPacket::timeStampAt(uint32_t offset) const {
    const uint8_t* b = bytes_.data() + offset;
    uint64_t high = (b[0] >> 1) & 0x07;
    uint64_t middle = ((uint32_t(b[1]) << 8) | b[2]) >> 1;
    uint64_t low = ((uint32_t(b[3]) << 8) | b[4]) >> 1;
    return (high << 30) | (middle << 15) | low;
}

uint64_t TMBPesPacket::pts() const { return ptsFlag() ? timeStampAt(ptsOffset) : 0; }

uint64_t TMBPesPacket::dts() const { return ptsFlag() && dtsFlag() ? timeStampAt(dtsOffset) : pts(); }

std::span<const uint8_t> TMBPesPacket::packetData() const {
    if (!isComplete_) return {};
    return bytes_;
}

void TMBPesPacket::requireComplete(const char* operation) const {
    if (!isComplete_) TMB_FAIL(className(), operation, "Payload not available from incomplete PES packet");
}

void TMBPesPacket::dropPacketSourceRanges() {
    packetSourceRanges_.clear();
    hasPacketSourceRanges_ = false;
}

void TMBPesPacket::renewPacketDataVersion() { packetDataVersion_ = nextPacketDataVersion(); }

uint32_t TMBPesPacket::payloadByteOffset() const {
    requireComplete("payloadByteOffset");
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

std::size_t TMBPesPacket::getPayloadIntoBytes(uint8_t* buffer, std::size_t length) const {
    std::span<const uint8_t> payload = payloadData();
    if (length < payload.size()) return 0;
    if (!payload.empty()) std::memcpy(buffer, payload.data(), payload.size());
    return payload.size();
}

uint64_t TMBPesPacket::transportPacketCount(uint64_t length, uint64_t firstCapacity, uint64_t otherCapacity) {
    if (length == 0) return 0;
    if (length <= firstCapacity) return 1;
    return 1 + (length - firstCapacity + otherCapacity - 1) / otherCapacity;
}

TMBRef<TMBTransportPacketProducer> TMBPesPacket::transportPacketProducerWithPid(uint32_t pid) {
    requireComplete("transportPacketProducerWithPid:");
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

void TMBPesPacket::checkTransportPacketProducer(const TMBTransportPacketProducer& producer) const {
    if (producer.packetSource() != static_cast<const TMBTransportPacketProductionSourceProtocol*>(this))
        TMB_FAIL(className(), "packetAtIndex:packetProducer:", "Invalid PES transport packet producer");
    const TMBValue& context = producer.context();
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
    if (index >= producer.packetCount() || index >= count)
        TMB_FAIL(className(), "packetAtIndex:packetProducer:", "Invalid packet index for PES transport packet producer");
    const TMBValue& context = producer.context();
    uint64_t firstCapacity = context[firstPacketByteLengthKey].uint64Value();
    uint64_t otherCapacity = context[otherPacketByteLengthKey].uint64Value();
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
