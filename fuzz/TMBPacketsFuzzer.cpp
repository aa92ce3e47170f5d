// Fuzzes the packet readers: the input is cut into 192-byte source packets. Each is read with the raw
// byte operations and as a normalised transport packet, and fed per PID into PES reassembly; every
// complete PES packet is split into transport packets and reassembled again. No outside byte may reach
// a programming-error failure, and the checks below must hold for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "TMBMutableTransportPacket.h"
#include "TMBPesPacket.h"
#include "TMBTransportPacketProducer.h"

namespace {

// Compares independent readings of the same bytes and aborts on the first disagreement, which the
// fuzzer reports as a crash. Each packet is checked by itself, then joins the one PES packet open
// for its PID; a payload unit start closes that one and opens the next, and the end of the input
// closes the rest. Completed packets take a round trip through the producer and must come back
// byte for byte. The assembling map is local, so no packet carries over to another input.
void check(bool condition) {
    if (!condition) std::abort();
}

void checkTransportPacket(std::span<const uint8_t> bytes) {
    uint32_t payloadLength = TMBTransportPacket::payloadLengthFromBytes(bytes);
    check(payloadLength <= TMBTransportPacket::maximumPayloadLength);
    // The payload must run to the end of the packet: offset 8 needs length 184, and length 0 needs
    // offset 192.
    check(TMBTransportPacket::payloadByteOffsetFromBytes(bytes) + payloadLength == 192);
    uint8_t payload[192];
    check(TMBTransportPacket::getPayloadFromBytes(bytes, payload) == payloadLength);

    auto packet = TMBTransportPacket::packetFromData(bytes);
    check(packet->payloadByteLength() == payloadLength);
    check(packet->headerByteLength() + packet->payloadByteLength() <= 192);
    check(std::memcmp(packet->payloadData().data(), payload, payloadLength) == 0);
    // Without an adaptation field the payload starts at byte 8. With one, its length byte adds 1
    // to the 8, so a field of length 7 ends at 16.
    uint32_t fieldEnd = packet->adaptationFieldFlag() ? packet->adaptationFieldLength() + 9 : 8;
    check(fieldEnd == packet->payloadByteOffset());
    check(packet->pcrBase() < (uint64_t(1) << 33) && packet->originalPcrBase() < (uint64_t(1) << 33));
    check(packet->pcrExtension() < 512 && packet->originalPcrExtension() < 512);
    (void)packet->spliceCountdown();
    (void)packet->description();

    // Reading may normalise the input, so the result is compared with its own second reading and
    // not with the original bytes.
    auto again = TMBTransportPacket::packetFromData(packet->packetData());
    check(again->packetData() == packet->packetData());

    auto copy = TMBMake<TMBMutableTransportPacket>(std::span<const uint8_t>(packet->packetData()));
    if (copy->payloadFieldFlag()) {
        // Setting the payload a packet already has must leave its header and stuffing as they
        // were.
        copy->setPayloadData(packet->payloadData());
        check(copy->packetData() == packet->packetData());
    }
}

void checkCompletePesPacket(TMBPesPacket& packet) {
    check(packet.payloadByteOffset() + packet.payloadByteLength() == packet.packetData().size());
    uint64_t carried = 0;
    for (const TMBRange64& range : packet.packetSourceRanges()) carried += range.length;
    // A packet may have no source ranges; if it has some, they must add up to its whole size.
    check(packet.packetSourceRanges().empty() || carried == packet.packetData().size());
    check(packet.pts() < (uint64_t(1) << 33) && packet.dts() < (uint64_t(1) << 33));

    auto producer = packet.transportPacketProducerWithPid(packet.streamPid());
    TMBRef<TMBPesPacket> rebuilt;
    for (uint64_t i = 0; i < producer->packetCount(); ++i) {
        auto transportPacket = producer->packetAtIndex(i);
        if (i == 0) {
            rebuilt = TMBPesPacket::packetFromTransportPacket(*transportPacket);
            check(bool(rebuilt));
        } else {
            check(rebuilt->appendTransportPacket(transportPacket.get()));
        }
    }
    // A null packet marks the end of the data, after which the rebuilt packet must count as
    // complete.
    check(rebuilt->appendTransportPacket(nullptr));
    // Equal sizes are established first, so the comparison below stays within both buffers.
    check(rebuilt->packetData().size() == packet.packetData().size());
    check(std::memcmp(rebuilt->packetData().data(), packet.packetData().data(), packet.packetData().size()) == 0);
}

// Closes a slot whether it is empty, completes at the end of its data or stays incomplete; only a
// completed packet is checked.
void finish(TMBRef<TMBPesPacket>& packet) {
    if (packet && packet->appendTransportPacket(nullptr)) checkCompletePesPacket(*packet);
    packet.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<uint32_t, TMBRef<TMBPesPacket>> assembling;
    // A tail shorter than 192 bytes is ignored: 500 bytes give two packets and leave 116 unread.
    for (size_t offset = 0; offset + 192 <= size; offset += 192) {
        std::span<const uint8_t> bytes(data + offset, 192);
        auto packetNumber = uint32_t(offset / 192);
        checkTransportPacket(bytes);
        // A new PID gets an empty slot, and its packets are skipped for reassembly until one
        // starts a payload unit.
        TMBRef<TMBPesPacket>& current = assembling[TMBTransportPacket::pidFromBytes(bytes)];
        TMBErrorRef error;
        if (TMBTransportPacket::payloadUnitStartIndicatorFromBytes(bytes)) {
            finish(current);
            current = TMBPesPacket::packetFromTransportPacketBytes(bytes, packetNumber, &error);
            check(current || error);
        } else if (current && !current->appendTransportPacketBytes(bytes, packetNumber, &error)) {
            // A refused packet must give a reason. Its PID then waits for the next payload unit
            // start.
            check(bool(error));
            current.reset();
        }
        // A packet that is already complete is checked at once, without waiting for the next
        // start; even its first transport packet can complete it.
        if (current && current->isComplete()) {
            checkCompletePesPacket(*current);
            current.reset();
        }
    }
    for (auto& entry : assembling) finish(entry.second);
    return 0;
}
