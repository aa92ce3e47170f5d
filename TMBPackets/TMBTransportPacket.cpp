#include "TMBTransportPacket.h"

#include <algorithm>
#include <cstring>

#include "TMBFailure.h"
#include "TMBFormat.h"

namespace {
constexpr uint8_t adaptationFieldFlagBit = 0x20;
constexpr uint8_t payloadFieldFlagBit = 0x10;
constexpr uint8_t stuffingByte = 0xFF;
constexpr uint32_t adaptationLengthOffset = 8;
constexpr uint32_t adaptationFlagsOffset = 9;
constexpr uint32_t largestPayloadAdaptationLength = 182;
}  // namespace

uint32_t TMBTransportPacket::pidFromBytes(const uint8_t* bytes) { return (uint32_t(bytes[5] & 0x1F) << 8) | bytes[6]; }

bool TMBTransportPacket::payloadUnitStartIndicatorFromBytes(const uint8_t* bytes) { return bytes[5] & 0x40; }

uint32_t TMBTransportPacket::payloadLengthFromBytes(const uint8_t* bytes) {
    if (!(bytes[7] & payloadFieldFlagBit)) return 0;
    if (!(bytes[7] & adaptationFieldFlagBit)) return maximumPayloadLength;
    uint32_t adaptationLength = bytes[adaptationLengthOffset];
    return adaptationLength <= largestPayloadAdaptationLength ? maximumPayloadLength - 1 - adaptationLength : 0;
}

uint32_t TMBTransportPacket::payloadByteOffsetFromBytes(const uint8_t* bytes) {
    return sourcePacketByteLength - payloadLengthFromBytes(bytes);
}

uint32_t TMBTransportPacket::getPayloadFromBytes(const uint8_t* bytes, uint8_t* buffer, std::size_t length) {
    uint32_t payloadLength = payloadLengthFromBytes(bytes);
    if (length < payloadLength) return 0;
    if (payloadLength > 0) std::memcpy(buffer, bytes + payloadByteOffsetFromBytes(bytes), payloadLength);
    return payloadLength;
}

TMBRef<TMBTransportPacket> TMBTransportPacket::packetFromBytes(const uint8_t* bytes, std::size_t length) {
    return packetFromData({bytes, length});
}

TMBRef<TMBTransportPacket> TMBTransportPacket::packetFromData(std::span<const uint8_t> data) {
    return TMBMake<TMBTransportPacket>(data);
}

TMBRef<TMBTransportPacket> TMBTransportPacket::packetWithPayloadBytes(const uint8_t* payload, uint32_t payloadByteLength,
                                                                      bool payloadUnitStartIndicator, uint32_t pid) {
    return packetWithPayloadData({payload, payload ? payloadByteLength : 0}, payloadUnitStartIndicator, pid);
}

TMBRef<TMBTransportPacket> TMBTransportPacket::packetWithPayloadData(std::span<const uint8_t> payload,
                                                                     bool payloadUnitStartIndicator, uint32_t pid) {
    return TMBMake<TMBTransportPacket>(payload, payloadUnitStartIndicator, pid);
}

TMBRef<TMBTransportPacket> TMBTransportPacket::nullPacket() {
    std::array<uint8_t, sourcePacketByteLength> bytes{};
    bytes[4] = syncByteValue;
    bytes[5] = nullPid >> 8;
    bytes[6] = nullPid & 0xFF;
    bytes[7] = payloadFieldFlagBit;
    return packetFromData(bytes);
}

TMBTransportPacket::TMBTransportPacket(std::span<const uint8_t> bytes) : TMBTransportPacket(bytes, false) {}

TMBTransportPacket::TMBTransportPacket(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid)
    : TMBTransportPacket(payload, payloadUnitStartIndicator, pid, false) {}

TMBTransportPacket::TMBTransportPacket(std::span<const uint8_t> bytes, bool isMutable) : isMutable_(isMutable) {
    initWithBytes(bytes);
}

TMBTransportPacket::TMBTransportPacket(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid,
                                       bool isMutable)
    : isMutable_(isMutable) {
    initWithPayload(payload, payloadUnitStartIndicator, pid);
}

void TMBTransportPacket::initWithBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() < sourcePacketByteLength)
        TMB_FAIL(className(), "initWithBytes:length:", "Invalid source packet length");
    std::memcpy(bytes_.data(), bytes.data(), sourcePacketByteLength);
    headerByteLength_ = headerOnlyByteLength;
    payloadByteLength_ = maximumPayloadLength;
    if (adaptationFieldFlag()) normaliseAdaptationField();
    if (!payloadFieldFlag()) payloadByteLength_ = 0;
    fillBetweenHeaderAndPayload();
}

// Keeps PCR, OPCR and splice countdown where they fit the declared length, drops private data and
// extensions (their bytes become stuffing) and rewrites the length to cover just the kept fields.
void TMBTransportPacket::normaliseAdaptationField() {
    uint32_t length = bytes_[adaptationLengthOffset];
    payloadByteLength_ = length <= largestPayloadAdaptationLength ? maximumPayloadLength - 1 - length : 0;
    if (length > 0) {
        uint32_t remaining = length - 1;
        uint8_t flags = bytes_[adaptationFlagsOffset];
        auto keep = [&](uint8_t flag, uint32_t size) {
            if (!(flags & flag)) return;
            if (remaining >= size) {
                headerByteLength_ += size;
                remaining -= size;
            } else {
                flags &= ~flag;
            }
        };
        keep(pcrFlagBit, 6);
        keep(opcrFlagBit, 6);
        keep(splicingPointFlagBit, 1);
        flags &= ~(privateDataFlagBit | extensionFlagBit);
        bytes_[adaptationFlagsOffset] = flags;
        if (flags != 0) headerByteLength_ += 2;
    }
    if (headerByteLength_ == headerOnlyByteLength)
        bytes_[7] &= ~adaptationFieldFlagBit;
    else
        bytes_[adaptationLengthOffset] = uint8_t(headerByteLength_ - 9);
}

void TMBTransportPacket::fillBetweenHeaderAndPayload() {
    uint32_t used = headerByteLength_ + payloadByteLength_;
    if (used > sourcePacketByteLength) TMB_FAIL(className(), "fillBetweenHeaderAndPayload", "Packet packetBytes is too small");
    uint32_t gap = sourcePacketByteLength - used;
    if (gap == 0) return;
    if (adaptationFieldFlag() && bytes_[adaptationLengthOffset] != 0) {
        uint32_t end = adaptationFlagsOffset + bytes_[adaptationLengthOffset];
        std::memset(bytes_.data() + end, stuffingByte, gap);
        bytes_[adaptationLengthOffset] = uint8_t(bytes_[adaptationLengthOffset] + gap);
        return;
    }
    bytes_[7] |= adaptationFieldFlagBit;
    bytes_[adaptationLengthOffset] = 0;
    if (gap == 1) return;
    bytes_[adaptationFlagsOffset] = 0;
    std::memset(bytes_.data() + adaptationFlagsOffset + 1, stuffingByte, gap - 2);
    bytes_[adaptationLengthOffset] = uint8_t(gap - 1);
}

void TMBTransportPacket::initWithPayload(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid) {
    bytes_.fill(0);
    bytes_[4] = syncByteValue;
    bytes_[5] = uint8_t(((pid >> 8) & 0x1F) | (payloadUnitStartIndicator ? 0x40 : 0));
    bytes_[6] = uint8_t(pid & 0xFF);
    bytes_[7] = payload.empty() ? 0 : payloadFieldFlagBit;
    headerByteLength_ = headerOnlyByteLength;
    payloadByteLength_ = 0;
    setPayload(payload, true);
}

void TMBTransportPacket::setPayload(std::span<const uint8_t> payload, bool duringConstruction) {
    if (!isMutable_ && !duringConstruction)
        TMB_FAIL(className(), "setPayloadFromBytes:length:", "Mutable access to immutable object is not allowed");
    if (payload.size() > maximumPayloadByteLength())
        TMB_FAIL(className(), "setPayloadFromBytes:length:", "Invalid source packet payload length");
    if (!payload.empty() && !payloadFieldFlag())
        TMB_FAIL(className(), "setPayloadFromBytes:length:", "Source packet header disallows payload");
    if (adaptationFieldFlag()) {
        if (headerByteLength_ == headerOnlyByteLength)
            bytes_[7] &= ~adaptationFieldFlagBit;
        else
            bytes_[adaptationLengthOffset] = uint8_t(headerByteLength_ - 9);
    }
    payloadByteLength_ = uint32_t(payload.size());
    if (!payload.empty()) std::memcpy(bytes_.data() + payloadByteOffset(), payload.data(), payload.size());
    fillBetweenHeaderAndPayload();
}

uint32_t TMBTransportPacket::arrivalTimeStamp() const {
    return ((uint32_t(bytes_[0]) << 24) | (uint32_t(bytes_[1]) << 16) | (uint32_t(bytes_[2]) << 8) | bytes_[3]) &
           0x3FFFFFFF;
}

uint8_t TMBTransportPacket::adaptationFlags() const {
    if (!adaptationFieldFlag() || bytes_[adaptationLengthOffset] == 0) return 0;
    return bytes_[adaptationFlagsOffset];
}

uint64_t TMBTransportPacket::clockBaseAt(uint32_t offset) const {
    const uint8_t* b = bytes_.data() + offset;
    return (uint64_t(b[0]) << 25) | (uint64_t(b[1]) << 17) | (uint64_t(b[2]) << 9) | (uint64_t(b[3]) << 1) | (b[4] >> 7);
}

uint32_t TMBTransportPacket::clockExtensionAt(uint32_t offset) const {
    const uint8_t* b = bytes_.data() + offset;
    return (uint32_t(b[4] & 0x01) << 8) | b[5];
}

std::size_t TMBTransportPacket::getPacketBytes(uint8_t* buffer, std::size_t length) const {
    return getPacketBytes(buffer, 0, length);
}

std::size_t TMBTransportPacket::getPacketBytes(uint8_t* buffer, std::size_t offset, std::size_t length) const {
    if (offset > sourcePacketByteLength) TMB_FAIL(className(), "getPacketBytes:offset:length:", "Invalid packet byte offset");
    std::size_t count = std::min<std::size_t>(length, sourcePacketByteLength - offset);
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
    return count;
}

uint32_t TMBTransportPacket::getPayloadIntoBytes(uint8_t* buffer, std::size_t length) const {
    if (length < payloadByteLength_) return 0;
    if (payloadByteLength_ > 0) std::memcpy(buffer, bytes_.data() + payloadByteOffset(), payloadByteLength_);
    return payloadByteLength_;
}

std::string TMBTransportPacket::description() const {
    return TMBFormat("<%@ PID 0x%.4lx, header %ld bytes, payload %ld bytes, packet number %ld>", className(), pid(),
                     headerByteLength_, payloadByteLength_, packetNumber_);
}
