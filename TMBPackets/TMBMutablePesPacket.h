#pragma once
// A PES packet built from a payload whose time stamps and payload can be changed afterwards.
#include "TMBPesPacket.h"

class TMBMutablePesPacket : public TMBPesPacket {
public:
    // Only the immutable class reassembles packets from transport packets.
    static TMBRef<TMBPesPacket> packetFromTransportPacket(const TMBTransportPacket& packet, TMBErrorRef* error = nullptr) = delete;
    static TMBRef<TMBPesPacket> packetFromTransportPacketBytes(std::span<const uint8_t> bytes, uint32_t packetNumber,
                                                               TMBErrorRef* error = nullptr) = delete;

    static TMBRef<TMBMutablePesPacket> packetWithPayloadData(std::span<const uint8_t> payload, uint8_t streamID,
                                                             uint32_t streamPid, bool dataAlignmentIndicator,
                                                             bool ptsFlag, bool dtsFlag);

    // 33-bit values (higher bits are dropped); each renews the packet data version.
    void setPts(uint64_t pts);
    void setDts(uint64_t dts);
    // Replaces the payload behind the kept header; the length field is rewritten and the source
    // ranges dropped. At most maximumPayloadByteLength() bytes.
    void setPayloadData(std::span<const uint8_t> payload);

    std::string className() const override { return "TMBMutablePesPacket"; }

private:
    TMBMutablePesPacket() = default;
};
