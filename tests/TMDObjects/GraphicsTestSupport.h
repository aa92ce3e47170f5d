#pragma once
// Builders for the graphics tests: segment bytes, PES packets around them, and a stream file of
// source packets from which PES packets are reassembled with their stream positions.
#include <cstdint>
#include <string>
#include <vector>

#include "TestFailures.h"
#include "TMBMutablePesPacket.h"
#include "TMBPesPacket.h"
#include "TMBTransportPacket.h"
#include "TMBTransportPacketProducer.h"

// Code, 16-bit length and data.
inline std::vector<uint8_t> segmentBytes(uint8_t code, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {code, uint8_t(data.size() >> 8), uint8_t(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A complete PES packet (stream id 0xBD) around a payload, with PTS and DTS; no stream positions.
inline TMBRef<TMBPesPacket> pesPacket(const std::vector<uint8_t>& payload, uint64_t pts = 900, uint64_t dts = 450) {
    TMBRef<TMBMutablePesPacket> packet =
        TMBMutablePesPacket::packetWithPayloadData(payload, TMBPesPacket::privateStream1ID, 0x1400, true, true, true);
    packet->setPts(pts);
    packet->setDts(dts);
    return packet;
}

// Source packets of PID 0x1400 (and null packets between them) in one byte buffer.
struct TestStream {
    std::vector<uint8_t> bytes;
    void addPesPacket(const TMBPesPacket& pes, uint32_t pid = 0x1400) {
        TMBRef<TMBTransportPacketProducer> producer = const_cast<TMBPesPacket&>(pes).transportPacketProducerWithPid(pid);
        for (uint64_t i = 0; i < producer->packetCount(); ++i) {
            addNullPacket();
            TMBRef<TMBTransportPacket> packet = producer->packetAtIndex(i);
            bytes.insert(bytes.end(), packet->bytes().begin(), packet->bytes().end());
        }
    }
    void addNullPacket() {
        TMBRef<TMBTransportPacket> packet = TMBTransportPacket::nullPacket();
        bytes.insert(bytes.end(), packet->bytes().begin(), packet->bytes().end());
    }
    // Pads with null packets to whole aligned units of 6144 bytes.
    void align() {
        while (bytes.size() % 6144) addNullPacket();
    }
    // The PES packets of `pid`, reassembled with the positions of their bytes in `bytes`.
    std::vector<TMBRef<TMBPesPacket>> pesPackets(uint32_t pid = 0x1400) const {
        std::vector<TMBRef<TMBPesPacket>> packets;
        for (std::size_t offset = 0; offset + 192 <= bytes.size(); offset += 192) {
            std::span<const uint8_t> p = std::span<const uint8_t>(bytes).subspan(offset, 192);
            if (TMBTransportPacket::pidFromBytes(p) != pid) continue;
            uint32_t number = uint32_t(offset / 192);
            if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(p)) {
                if (!packets.empty()) packets.back()->appendTransportPacketBytes({}, 0);
                packets.push_back(TMBPesPacket::packetFromTransportPacketBytes(p, number));
            } else {
                packets.back()->appendTransportPacketBytes(p, number);
            }
        }
        if (!packets.empty()) packets.back()->appendTransportPacketBytes({}, 0);
        return packets;
    }
    // The bytes at stream ranges, in order.
    std::vector<uint8_t> bytesAt(const std::vector<TMBRange64>& ranges) const {
        std::vector<uint8_t> out;
        for (const TMBRange64& r : ranges) out.insert(out.end(), bytes.begin() + long(r.location), bytes.begin() + long(r.end()));
        return out;
    }
};

