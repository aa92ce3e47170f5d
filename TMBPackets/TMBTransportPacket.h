#pragma once
// One 192-byte BD source packet (4-byte arrival header + 188-byte MPEG-2 transport packet), kept
// inline and normalised so that the kept adaptation fields, stuffing and payload always fill it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "TMBObject.h"
#include "TMBRef.h"

class TMBTransportPacket : public TMBObject {
public:
    static constexpr uint32_t sourcePacketByteLength = 192;
    static constexpr uint32_t transportPacketByteLength = 188;
    static constexpr uint32_t alignedUnitByteLength = 6144;
    static constexpr uint32_t headerOnlyByteLength = 8;  // arrival header + 4-byte transport header
    static constexpr uint32_t maximumPayloadLength = 184;
    static constexpr uint8_t syncByteValue = 0x47;
    static constexpr uint32_t nullPid = 0x1FFF;
    static constexpr uint32_t interactiveGraphicsPid = 0x1400;
    static constexpr uint32_t presentationGraphicsPid = 0x1200;
    static constexpr uint32_t unknownPacketNumber = 0x7FFFFFFF;
    static constexpr uint32_t noAdaptationField = 0x7FFFFFFF;

    // Operations on the raw bytes of one source packet; fewer than 192 bytes is a programming error.
    static uint32_t pidFromBytes(std::span<const uint8_t> bytes);
    static bool payloadUnitStartIndicatorFromBytes(std::span<const uint8_t> bytes);
    static uint8_t syncByteFromBytes(std::span<const uint8_t> bytes);
    // 0 without payload, 184 without adaptation field, else 183 - adaptation length (0 when that is
    // above 182).
    static uint32_t payloadLengthFromBytes(std::span<const uint8_t> bytes);
    static uint32_t payloadByteOffsetFromBytes(std::span<const uint8_t> bytes);
    // The payload of the source packet in `bytes` (a part of `bytes`).
    static std::span<const uint8_t> payloadFromBytes(std::span<const uint8_t> bytes);
    // Copies the payload when `buffer` can hold it and answers its length; otherwise copies nothing
    // and answers 0.
    static uint32_t getPayloadFromBytes(std::span<const uint8_t> bytes, std::span<uint8_t> buffer);

    // Copies and normalises a source packet; fewer than 192 bytes is a programming error.
    static TMBRef<TMBTransportPacket> packetFromData(std::span<const uint8_t> data);
    // A packet carrying `payload` (at most 184 bytes) for `pid`; the payload flag is set exactly when
    // the payload is not empty. The packet number is unknown.
    static TMBRef<TMBTransportPacket> packetWithPayloadData(std::span<const uint8_t> payload,
                                                            bool payloadUnitStartIndicator, uint32_t pid);
    // A null packet: PID 0x1FFF, payload flag set, 184 zero payload bytes, no adaptation field.
    static TMBRef<TMBTransportPacket> nullPacket();

    explicit TMBTransportPacket(std::span<const uint8_t> bytes);
    TMBTransportPacket(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid);

    // Layout.
    uint32_t headerByteLength() const { return headerByteLength_; }
    uint32_t payloadByteLength() const { return payloadByteLength_; }
    uint32_t maximumPayloadByteLength() const { return sourcePacketByteLength - headerByteLength_; }
    uint32_t payloadByteOffset() const { return sourcePacketByteLength - payloadByteLength_; }
    bool isMutable() const { return isMutable_; }
    uint32_t packetNumber() const { return packetNumber_; }
    void setPacketNumber(uint32_t packetNumber) { packetNumber_ = packetNumber; }
    std::span<const uint8_t, sourcePacketByteLength> bytes() const { return bytes_; }
    std::array<uint8_t, sourcePacketByteLength> packetData() const { return bytes_; }
    std::span<const uint8_t> payloadData() const { return {bytes_.data() + payloadByteOffset(), payloadByteLength_}; }

    // Arrival header and transport header fields.
    uint8_t copyPermission() const { return bytes_[0] >> 6; }
    uint32_t arrivalTimeStamp() const;
    uint8_t syncByte() const { return bytes_[syncByteOffset]; }
    bool transportErrorIndicator() const { return bytes_[5] & 0x80; }
    bool payloadUnitStartIndicator() const { return bytes_[5] & 0x40; }
    bool transportPriority() const { return bytes_[5] & 0x20; }
    uint32_t pid() const { return pidFromBytes(bytes_); }
    uint8_t transportScramblingControl() const { return bytes_[7] >> 6; }
    bool adaptationFieldFlag() const { return bytes_[7] & 0x20; }
    bool payloadFieldFlag() const { return bytes_[7] & 0x10; }
    uint8_t continuityCounter() const { return bytes_[7] & 0x0F; }

    // Adaptation field; every accessor answers 0 when the field or its flag is absent.
    uint32_t adaptationFieldLength() const { return adaptationFieldFlag() ? bytes_[8] : noAdaptationField; }
    bool discontinuityIndicator() const { return adaptationFlags() & 0x80; }
    bool randomAccessIndicator() const { return adaptationFlags() & 0x40; }
    bool elementaryStreamPriority() const { return adaptationFlags() & 0x20; }
    bool pcrFlag() const { return adaptationFlags() & pcrFlagBit; }
    bool originalPcrFlag() const { return adaptationFlags() & opcrFlagBit; }
    bool splicingPointFlag() const { return adaptationFlags() & splicingPointFlagBit; }
    uint64_t pcrBase() const { return pcrFlag() ? clockBaseAt(pcrOffset()) : 0; }
    uint32_t pcrExtension() const { return pcrFlag() ? clockExtensionAt(pcrOffset()) : 0; }
    uint64_t originalPcrBase() const { return originalPcrFlag() ? clockBaseAt(opcrOffset()) : 0; }
    uint32_t originalPcrExtension() const { return originalPcrFlag() ? clockExtensionAt(opcrOffset()) : 0; }
    int8_t spliceCountdown() const { return splicingPointFlag() ? static_cast<int8_t>(bytes_[spliceCountdownOffset()]) : 0; }

    // Copy out: as much of the 192 bytes from `offset` (at most 192) as `buffer` holds; answers the
    // count copied.
    std::size_t getPacketBytes(std::span<uint8_t> buffer, std::size_t offset = 0) const;
    // Copies the payload when `buffer` can hold it; answers the count copied (0 when too small).
    uint32_t getPayloadIntoBytes(std::span<uint8_t> buffer) const;

    std::string className() const override { return "TMBTransportPacket"; }
    std::string description() const override;

protected:
    static constexpr uint32_t syncByteOffset = 4;
    static constexpr uint8_t pcrFlagBit = 0x10;
    static constexpr uint8_t opcrFlagBit = 0x08;
    static constexpr uint8_t splicingPointFlagBit = 0x04;
    static constexpr uint8_t privateDataFlagBit = 0x02;
    static constexpr uint8_t extensionFlagBit = 0x01;

    TMBTransportPacket(std::span<const uint8_t> bytes, bool isMutable);
    TMBTransportPacket(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid, bool isMutable);

    std::span<uint8_t, sourcePacketByteLength> mutableBytes() { return bytes_; }
    // Trims the adaptation field to the kept fields, copies the payload to the end of the packet and
    // fills the gap. Outside construction the packet must be mutable.
    void setPayload(std::span<const uint8_t> payload, bool duringConstruction);

private:
    void initWithBytes(std::span<const uint8_t> bytes);
    void initWithPayload(std::span<const uint8_t> payload, bool payloadUnitStartIndicator, uint32_t pid);
    void normaliseAdaptationField();
    void fillBetweenHeaderAndPayload();
    uint8_t adaptationFlags() const;
    uint32_t pcrOffset() const { return 10; }
    uint32_t opcrOffset() const { return pcrOffset() + (pcrFlag() ? 6 : 0); }
    uint32_t spliceCountdownOffset() const { return opcrOffset() + (originalPcrFlag() ? 6 : 0); }
    uint64_t clockBaseAt(uint32_t offset) const;
    uint32_t clockExtensionAt(uint32_t offset) const;

    std::array<uint8_t, sourcePacketByteLength> bytes_{};
    uint32_t headerByteLength_ = headerOnlyByteLength;
    uint32_t payloadByteLength_ = 0;
    uint32_t packetNumber_ = unknownPacketNumber;
    bool isMutable_ = false;
};
