/*
 * Works on 192-byte source packets in two ways: the static functions read fields straight from raw
 * bytes, while an object holds its own copy in bytes_ in a normalised form. In that form the
 * header and the kept adaptation fields come first, the payload ends at the last byte, and any gap
 * between them is stuffing. Both constructor paths end in fillBetweenHeaderAndPayload, which
 * expects headerByteLength_ and payloadByteLength_ to be set and the adaptation length to cover
 * only the kept fields. setPayload restores that state before it fills again.
 */
#include "TMBTransportPacket.h"

#include <algorithm>
#include <cstring>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBFormat.h"

namespace {
constexpr uint8_t adaptationFieldFlagBit = 0x20;
constexpr uint8_t payloadFieldFlagBit = 0x10;
constexpr uint8_t stuffingByte = 0xFF;
constexpr uint32_t adaptationLengthOffset = 8;
constexpr uint32_t adaptationFlagsOffset = 9;
// The length byte itself also takes room: 184 - 1 - 182 leaves one payload byte, and a longer
// field leaves none.
constexpr uint32_t largestPayloadAdaptationLength = 182;
constexpr uint32_t pidFieldOffset = 5;
// Only the low 30 bits of the first four bytes are the time stamp; the top two are dropped.
constexpr uint32_t arrivalTimeStampMask = 0x3FFFFFFF;
constexpr uint32_t flagsOffset = 7;
constexpr uint16_t pidMask = 0x1FFF;
constexpr uint16_t payloadUnitStartBit = 0x4000;

// A reader over the source packet at the start of `bytes`; fewer than 192 bytes is a programming error.
TMBByteReader sourcePacketReader(std::span<const uint8_t> bytes) {
    if (bytes.size() < TMBTransportPacket::sourcePacketByteLength)
        TMB_FAIL("TMBTransportPacket", "sourcePacketReader", "Invalid source packet length");
    return TMBByteReader(bytes.first(TMBTransportPacket::sourcePacketByteLength));
}

// The 16-bit field after the sync byte: error, start and priority bits, then the 13-bit PID.
uint16_t pidFieldFromBytes(std::span<const uint8_t> bytes) {
    TMBByteReader reader = sourcePacketReader(bytes);
    reader.seek(pidFieldOffset);
    return reader.u16();
}
}  // namespace

uint32_t TMBTransportPacket::pidFromBytes(std::span<const uint8_t> bytes) { return pidFieldFromBytes(bytes) & pidMask; }

bool TMBTransportPacket::payloadUnitStartIndicatorFromBytes(std::span<const uint8_t> bytes) {
    return pidFieldFromBytes(bytes) & payloadUnitStartBit;
}

uint8_t TMBTransportPacket::syncByteFromBytes(std::span<const uint8_t> bytes) {
    TMBByteReader reader = sourcePacketReader(bytes);
    reader.seek(syncByteOffset);
    return reader.u8();
}

uint32_t TMBTransportPacket::payloadLengthFromBytes(std::span<const uint8_t> bytes) {
    TMBByteReader reader = sourcePacketReader(bytes);
    reader.seek(flagsOffset);
    uint8_t flags = reader.u8();
    if (!(flags & payloadFieldFlagBit)) return 0;
    if (!(flags & adaptationFieldFlagBit)) return maximumPayloadLength;
    // The reader now stands on byte 8, which is the adaptation length only if the field's flag is
    // set. A length of 7 leaves 184 - 1 - 7 = 176 payload bytes, and one above 182 counts as no
    // payload.
    uint32_t adaptationLength = reader.u8();
    return adaptationLength <= largestPayloadAdaptationLength ? maximumPayloadLength - 1 - adaptationLength : 0;
}

uint32_t TMBTransportPacket::payloadByteOffsetFromBytes(std::span<const uint8_t> bytes) {
    return sourcePacketByteLength - payloadLengthFromBytes(bytes);
}

std::span<const uint8_t> TMBTransportPacket::payloadFromBytes(std::span<const uint8_t> bytes) {
    uint32_t payloadLength = payloadLengthFromBytes(bytes);
    // The payload is measured back from the end of the source packet. payloadLengthFromBytes has
    // already made sure of the 192 bytes, so the subspan stays in range, and `bytes` may be
    // longer.
    return bytes.subspan(sourcePacketByteLength - payloadLength, payloadLength);
}

uint32_t TMBTransportPacket::getPayloadFromBytes(std::span<const uint8_t> bytes, std::span<uint8_t> buffer) {
    std::span<const uint8_t> payload = payloadFromBytes(bytes);
    if (buffer.size() < payload.size()) return 0;
    std::ranges::copy(payload, buffer.begin());
    return uint32_t(payload.size());
}

TMBRef<TMBTransportPacket> TMBTransportPacket::packetFromData(std::span<const uint8_t> data) {
    return TMBMake<TMBTransportPacket>(data);
}

TMBRef<TMBTransportPacket> TMBTransportPacket::packetWithPayloadData(std::span<const uint8_t> payload,
                                                                     bool payloadUnitStartIndicator, uint32_t pid) {
    return TMBMake<TMBTransportPacket>(payload, payloadUnitStartIndicator, pid);
}

TMBRef<TMBTransportPacket> TMBTransportPacket::nullPacket() {
    TMBByteWriter writer;
    writer.zeros(syncByteOffset);
    writer.u8(syncByteValue);
    writer.u16(nullPid);
    writer.u8(payloadFieldFlagBit);
    writer.zeros(maximumPayloadLength);
    return packetFromData(writer.bytes());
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

// Starts from a bare header with a full payload and then corrects both lengths. Whatever is
// neither kept header nor payload is overwritten with stuffing, so the stored bytes can differ
// from the ones passed in.
void TMBTransportPacket::initWithBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() < sourcePacketByteLength)
        TMB_FAIL(className(), "initWithBytes:length:", "Invalid source packet length");
    std::ranges::copy(bytes.first(sourcePacketByteLength), bytes_.begin());
    headerByteLength_ = headerOnlyByteLength;
    payloadByteLength_ = maximumPayloadLength;
    if (adaptationFieldFlag()) normaliseAdaptationField();
    // Comes after normaliseAdaptationField, which works out a payload length without looking at
    // the payload flag.
    if (!payloadFieldFlag()) payloadByteLength_ = 0;
    fillBetweenHeaderAndPayload();
}

// Keeps PCR, OPCR and splice countdown where they fit the declared length, drops private data and
// extensions (their bytes become stuffing) and rewrites the length to cover just the kept fields.
void TMBTransportPacket::normaliseAdaptationField() {
    // Suppose a length of 20 with PCR and private data: the payload is 163 bytes, the header grows
    // to 8 + 6 + 2 = 16 and the length becomes 7. Filling the 13-byte gap brings it back to 20.
    uint32_t length = bytes_[adaptationLengthOffset];
    payloadByteLength_ = length <= largestPayloadAdaptationLength ? maximumPayloadLength - 1 - length : 0;
    if (length > 0) {
        // The flag byte is part of the declared length, so one byte less is left for the fields.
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
        // The calls follow the order in which the fields lie in the packet, each taking its size
        // from what remains. A field that does not fit loses its flag, so no getter will look for
        // it.
        keep(pcrFlagBit, 6);
        keep(opcrFlagBit, 6);
        keep(splicingPointFlagBit, 1);
        flags &= ~(privateDataFlagBit | extensionFlagBit);
        bytes_[adaptationFlagsOffset] = flags;
        // Adds the length byte and the flag byte. With no flag left there is nothing to keep, and
        // the whole field is removed below.
        if (flags != 0) headerByteLength_ += 2;
    }
    if (headerByteLength_ == headerOnlyByteLength)
        bytes_[flagsOffset] &= ~adaptationFieldFlagBit;
    else
        bytes_[adaptationLengthOffset] = uint8_t(headerByteLength_ - 9);
}

// Closes the gap by stretching the adaptation field or making a new one. The stuffing is not added
// to headerByteLength_, so setPayload can later give that room to a larger payload.
void TMBTransportPacket::fillBetweenHeaderAndPayload() {
    uint32_t used = headerByteLength_ + payloadByteLength_;
    if (used > sourcePacketByteLength) TMB_FAIL(className(), "fillBetweenHeaderAndPayload", "Packet packetBytes is too small");
    uint32_t gap = sourcePacketByteLength - used;
    if (gap == 0) return;
    if (adaptationFieldFlag() && bytes_[adaptationLengthOffset] != 0) {
        // The length byte covers just the kept fields at this point, so this is the first byte
        // behind them.
        uint32_t end = adaptationFlagsOffset + bytes_[adaptationLengthOffset];
        std::memset(bytes_.data() + end, stuffingByte, gap);
        bytes_[adaptationLengthOffset] = uint8_t(bytes_[adaptationLengthOffset] + gap);
        return;
    }
    bytes_[flagsOffset] |= adaptationFieldFlagBit;
    bytes_[adaptationLengthOffset] = 0;
    // A single byte is filled by the length byte alone, with the value 0 and no flag byte.
    if (gap == 1) return;
    bytes_[adaptationFlagsOffset] = 0;
    std::memset(bytes_.data() + adaptationFlagsOffset + 1, stuffingByte, gap - 2);
    // With a payload of 100 bytes and no kept fields the gap is 84: one length byte, one flag byte
    // and 82 bytes of stuffing, and the length is 83. payloadLengthFromBytes gets back 184 - 1 -
    // 83 = 100.
    bytes_[adaptationLengthOffset] = uint8_t(gap - 1);
}

void TMBTransportPacket::initWithPayload(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid) {
    TMBByteWriter header;
    header.zeros(syncByteOffset);
    header.u8(syncByteValue);
    header.u16(uint16_t((pid & pidMask) | (payloadUnitStartIndicator ? payloadUnitStartBit : 0)));
    // An empty payload leaves the payload flag off, and setPayload later refuses to put data into
    // such a packet.
    header.u8(payload.empty() ? 0 : payloadFieldFlagBit);
    bytes_.fill(0);
    std::ranges::copy(header.bytes(), bytes_.begin());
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
    // Takes the old stuffing out of the adaptation length, or drops a field that was nothing but
    // stuffing. Otherwise the fill below would add the new gap on top of the old one.
    if (adaptationFieldFlag()) {
        if (headerByteLength_ == headerOnlyByteLength)
            bytes_[flagsOffset] &= ~adaptationFieldFlagBit;
        else
            bytes_[adaptationLengthOffset] = uint8_t(headerByteLength_ - 9);
    }
    payloadByteLength_ = uint32_t(payload.size());
    std::ranges::copy(payload, bytes_.begin() + payloadByteOffset());
    fillBetweenHeaderAndPayload();
}

uint32_t TMBTransportPacket::arrivalTimeStamp() const { return TMBByteReader(bytes_).u32() & arrivalTimeStampMask; }

uint8_t TMBTransportPacket::adaptationFlags() const {
    // A field of length 0 has no flag byte; byte 9 already belongs to the payload then.
    if (!adaptationFieldFlag() || bytes_[adaptationLengthOffset] == 0) return 0;
    return bytes_[adaptationFlagsOffset];
}

// A clock field: 33-bit base, 6 reserved bits, 9-bit extension.
uint64_t TMBTransportPacket::clockBaseAt(uint32_t offset) const {
    TMBByteReader reader(bytes_);
    reader.seek(offset);
    // The base takes four bytes and the top bit of the fifth: 00 00 00 01 80 gives (1 << 1) | 1 =
    // 3.
    uint64_t high = reader.u32();
    return (high << 1) | (reader.u8() >> 7);
}

uint32_t TMBTransportPacket::clockExtensionAt(uint32_t offset) const {
    TMBByteReader reader(bytes_);
    // The extension's highest bit is the last bit of the fifth byte, so the read starts there and
    // the mask drops the base bit and the reserved bits.
    reader.seek(offset + 4);
    return reader.u16() & 0x01FF;
}

std::size_t TMBTransportPacket::getPacketBytes(std::span<uint8_t> buffer, std::size_t offset) const {
    if (offset > sourcePacketByteLength) TMB_FAIL(className(), "getPacketBytes:offset:length:", "Invalid packet byte offset");
    // Copies no more than what is left: offset 188 with a buffer of 10 gives 4 bytes, and offset
    // 192 is allowed and gives 0.
    std::size_t count = std::min<std::size_t>(buffer.size(), sourcePacketByteLength - offset);
    std::ranges::copy(bytes().subspan(offset, count), buffer.begin());
    return count;
}

uint32_t TMBTransportPacket::getPayloadIntoBytes(std::span<uint8_t> buffer) const {
    // Copies the whole payload or nothing; 0 is also the answer for a packet without payload.
    if (buffer.size() < payloadByteLength_) return 0;
    std::ranges::copy(payloadData(), buffer.begin());
    return payloadByteLength_;
}

std::string TMBTransportPacket::description() const {
    return TMBFormat("<%@ PID 0x%.4lx, header %ld bytes, payload %ld bytes, packet number %ld>", className(), pid(),
                     headerByteLength_, payloadByteLength_, packetNumber_);
}
