#pragma once
// One PES packet: reassembled from the source packets of one PID (remembering where each payload
// byte lies in the stream file) or built from a payload, and split back into transport packets.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBRange64.h"
#include "TMBRef.h"
#include "TMBTransportPacket.h"
#include "TMBTransportPacketProductionSourceProtocol.h"

class TMBByteWriter;
class TMBTransportPacketProducer;

class TMBPesPacket : public TMBObject, public TMBTransportPacketProductionSourceProtocol {
public:
    static constexpr uint8_t privateStream1ID = 0xBD;
    static constexpr uint8_t privateStream2ID = 0xBF;
    static constexpr uint8_t videoStreamID = 0xE0;
    static constexpr uint32_t fixedHeaderByteLength = 9;        // start code, stream id, length, two flag bytes, header data length
    static constexpr uint32_t maximumPacketByteLength = 65541;  // 6 + the largest PES packet length
    static constexpr uint32_t timeStampByteLength = 5;
    // An unbounded PES packet (length field 0) that grows past this is refused: no elementary stream
    // of a BD needs that much for one access unit, and it keeps a broken stream from eating memory.
    static constexpr std::size_t maximumUnboundedPacketByteLength = 64u << 20;
    static constexpr const char* pidKey = "pid";
    static constexpr const char* firstPacketByteLengthKey = "firstPacketByteLength";
    static constexpr const char* otherPacketByteLengthKey = "otherPacketByteLength";
    static constexpr const char* producerDataVersionKey = "producerDataVersion";

    // Starts a PES packet from the first source packet of one (payload unit start set). Bad packets
    // give no PES packet and, when asked, an error naming the source packet and what is wrong.
    static TMBRef<TMBPesPacket> packetFromTransportPacket(const TMBTransportPacket& packet, TMBErrorRef* error = nullptr);
    // `bytes`: the 192 bytes of a source packet (fewer is a programming error); `packetNumber`: its
    // index in the stream file, or TMBTransportPacket::unknownPacketNumber.
    static TMBRef<TMBPesPacket> packetFromTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber,
                                                               TMBErrorRef* error = nullptr);
    // Adds a continuation. No packet (nullptr, or no bytes) ends the packet: it completes an unbounded
    // packet, keeps a complete one and fails for an incomplete bounded one.
    bool appendTransportPacket(const TMBTransportPacket* packet, TMBErrorRef* error = nullptr);
    bool appendTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber, TMBErrorRef* error = nullptr);

    // A complete PES packet around `payload`; none for a stream id other than 0xBD, 0xBF, 0xE0 or a
    // packet longer than 65541 bytes. A DTS flag without the PTS flag is a programming error.
    static TMBRef<TMBPesPacket> packetWithPayloadData(std::span<const uint8_t> payload, uint8_t streamID,
                                                      uint32_t streamPid, bool dataAlignmentIndicator, bool ptsFlag,
                                                      bool dtsFlag);

    uint32_t streamPid() const { return streamPid_; }
    bool isComplete() const { return isComplete_; }
    // The whole packet once complete; empty before.
    std::span<const uint8_t> packetData() const;
    // The bytes gathered so far.
    std::span<const uint8_t> pendingData() const { return bytes_; }
    // Changes whenever the packet bytes are made or changed; never 0.
    uint64_t packetDataVersion() const { return packetDataVersion_; }
    // Where each payload in turn lies in the stream file; empty when any source packet had no number.
    const std::vector<TMBRange64>& packetSourceRanges() const { return packetSourceRanges_; }

    // Header fields (readable as soon as the first source packet is in).
    uint8_t streamID() const { return bytes_[3]; }
    uint32_t pesPacketLength() const;
    uint8_t scramblingControlIndicator() const { return (bytes_[6] >> 4) & 0x03; }
    bool priorityIndicator() const { return bytes_[6] & 0x08; }
    bool dataAlignmentIndicator() const { return bytes_[6] & 0x04; }
    bool copyrightIndicator() const { return bytes_[6] & 0x02; }
    bool originalIndicator() const { return bytes_[6] & 0x01; }
    bool ptsFlag() const { return bytes_[7] & 0x80; }
    bool dtsFlag() const { return bytes_[7] & 0x40; }
    bool escrFlag() const { return bytes_[7] & 0x20; }
    bool esRateFlag() const { return bytes_[7] & 0x10; }
    bool dsmTrickModeFlag() const { return bytes_[7] & 0x08; }
    bool additionalCopyInfoFlag() const { return bytes_[7] & 0x04; }
    bool crcFlag() const { return bytes_[7] & 0x02; }
    bool extensionFlag() const { return bytes_[7] & 0x01; }
    uint32_t headerDataLength() const { return bytes_[8]; }
    // 33-bit, 90 kHz; 0 without a PTS. `dts` answers the PTS when there is no DTS.
    uint64_t pts() const;
    uint64_t dts() const;

    // Payload of a complete packet (a programming error before).
    uint32_t payloadByteOffset() const;
    std::size_t payloadByteLength() const;
    uint32_t maximumPayloadByteLength() const { return 0xFFFC - headerDataLength(); }
    std::span<const uint8_t> payloadData() const;
    // Copies the payload when `buffer` can hold it; answers the count copied (0 when too small).
    std::size_t getPayloadIntoBytes(std::span<uint8_t> buffer) const;

    // A producer of the transport packets that carry this complete packet for `pid`. The producer
    // does not keep this packet: keep it alive while the producer is used.
    TMBRef<TMBTransportPacketProducer> transportPacketProducerWithPid(uint32_t pid);
    uint64_t packetCountWithPacketProducer(const TMBTransportPacketProducer& producer) override;
    TMBRef<TMBTransportPacket> packetAtIndex(uint64_t index, const TMBTransportPacketProducer& producer) override;

    std::string className() const override { return "TMBPesPacket"; }
    std::string description() const override;

protected:
    TMBPesPacket() = default;
    // Fills a new packet; false for an unsupported stream id or an oversized payload.
    bool initWithPayloadData(std::span<const uint8_t> payload, uint8_t streamID, uint32_t streamPid,
                             bool dataAlignmentIndicator, bool ptsFlag, bool dtsFlag);
    void writePts(uint64_t pts);
    void writeDts(uint64_t dts);
    std::vector<uint8_t>& mutablePacketBytes() { return bytes_; }
    // Rewrites the 16-bit PES packet length field.
    void writePesPacketLength(std::size_t length);
    void requireComplete(const char* operation) const;
    void renewPacketDataVersion();
    void dropPacketSourceRanges();

private:
    bool initWithTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber, TMBErrorRef* error);
    bool finish(TMBErrorRef* error);
    bool checkFirstPayload(std::span<const uint8_t> bytes, uint32_t packetNumber, TMBErrorRef* error) const;
    std::size_t expectedPacketByteLength() const { return 6 + std::size_t(pesPacketLength()); }
    bool isBounded() const { return pesPacketLength() != 0; }
    void addPacketSourceRange(std::span<const uint8_t> bytes, uint32_t packetNumber);
    void writeTimeStamp(uint32_t offset, uint8_t prefix, uint64_t value);
    // Overwrites packet bytes from `offset` with what `writer` holds.
    void overwrite(uint32_t offset, const TMBByteWriter& writer);
    uint64_t timeStampAt(uint32_t offset) const;
    void checkTransportPacketProducer(const TMBTransportPacketProducer& producer) const;
    static uint64_t transportPacketCount(uint64_t length, uint64_t firstCapacity, uint64_t otherCapacity);

    std::vector<uint8_t> bytes_;
    std::vector<TMBRange64> packetSourceRanges_;
    uint64_t packetDataVersion_ = 0;
    uint32_t streamPid_ = 0;
    bool isComplete_ = false;
    bool hasPacketSourceRanges_ = false;
};
