/*
 * Checks the 192-byte source packet: four extra bytes, a four-byte transport header, an optional
 * adaptation field and the payload. Loading raw bytes normalises the adaptation field, keeping
 * clock fields and turning the rest into 0xFF stuffing, so the tests compare both field values and
 * the exact layout. Other tests build packets from payloads, decode header fields, change them
 * through the mutable class and copy bytes out. The last one collects the failure messages for
 * wrong sizes and offsets.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PacketTestSupport.h"
#include "TMBFailure.h"
#include "TMBMutableTransportPacket.h"
#include "TMBTransportPacket.h"

namespace {
// One raw packet and the layout expected after loading it. The header length counts the kept
// fields but not the stuffing, so it can be smaller than the offset where the payload begins.
struct NormalisationCase {
    const char* name;
    std::vector<uint8_t> adaptation;  // length byte first; empty = no adaptation field
    std::size_t payloadLength;        // payload bytes placed at the end of the raw packet
    bool payloadFlag;
    uint32_t header, payload;
    uint32_t adaptationLength;  // 0x7FFFFFFF: no adaptation field after normalising
    int flags;                  // expected flags byte (byte 9), -1 when there is none
    uint32_t stuffingStart;     // bytes from here to the payload must be 0xFF
};

// The base is the first 32 bits shifted left by one, plus the top bit of the fifth byte:
// 0x12345678 * 2 + 1. The extension takes the lowest bit of the fifth byte, here 0, above the
// eight bits of the sixth.
const std::vector<uint8_t> pcr = {0x12, 0x34, 0x56, 0x78, 0xFE, 0x2A};  // base 0x2468ACF1, extension 0x2A
const std::vector<uint8_t> opcr = {0x00, 0x00, 0x00, 0x01, 0x80, 0x05};  // base 3, extension 5

std::vector<NormalisationCase> normalisationCases() {
    std::vector<uint8_t> privateOnly = {10, 0x02, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> pcrField = concat({7, 0x10}, pcr);
    // The PCR flag is set, but a length of 5 leaves only 4 bytes behind the flags byte, and a PCR
    // needs 6.
    std::vector<uint8_t> shortPcr = {5, 0x10, 1, 2, 3, 4};
    // The length 14 covers the flags byte, two 6-byte clocks and one splice countdown byte. With
    // the 8 header bytes and the length byte, the kept part ends at 23.
    std::vector<uint8_t> allClocks = concat(concat({14, 0x1C}, pcr), concat(opcr, {uint8_t(0xFD)}));
    // Flag 0x01 announces an adaptation field extension. Normalising clears the flag and
    // overwrites the extension with stuffing from byte 16, while the field length stays 10 so that
    // the payload does not move.
    std::vector<uint8_t> pcrAndExtension = concat(concat({10, 0x11}, pcr), {2, 0x00, 0x00});
    return {
        {"no adaptation field", {}, 184, true, 8, 184, 0x7FFFFFFF, -1, 8},
        {"one-byte field", {0}, 183, true, 8, 183, 0, -1, 9},
        {"private data becomes stuffing", privateOnly, 173, true, 8, 173, 10, 0x00, 10},
        {"PCR kept", pcrField, 176, true, 16, 176, 7, 0x10, 16},
        {"PCR flag without room is cleared", shortPcr, 178, true, 8, 178, 5, 0x00, 10},
        {"PCR, OPCR and splice countdown kept", allClocks, 169, true, 23, 169, 14, 0x1C, 23},
        {"extension dropped, PCR kept", pcrAndExtension, 173, true, 16, 173, 10, 0x10, 16},
        {"random access alone kept", {1, 0x40}, 182, true, 10, 182, 1, 0x40, 10},
        {"adaptation only", {183, 0x00}, 0, false, 8, 0, 183, 0x00, 10},
        {"length beyond the packet", {200, 0x00}, 0, true, 8, 0, 183, 0x00, 10},
        {"neither adaptation nor payload", {}, 0, false, 8, 0, 183, 0x00, 10},
    };
}
}  // namespace

TEST(TMBTransportPacket, NormalisesAdaptationFields) {
    for (const NormalisationCase& c : normalisationCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload = counting(c.payloadLength, 0x40);
        SourcePacket raw = makeSourcePacket(0x1011, false, payload, c.adaptation, c.payloadFlag);
        TMBRef<TMBTransportPacket> packet = TMBTransportPacket::packetFromData(raw);
        EXPECT_EQ(packet->headerByteLength(), c.header);
        EXPECT_EQ(packet->payloadByteLength(), c.payload);
        EXPECT_EQ(packet->adaptationFieldLength(), c.adaptationLength);
        // Stuffing can be given up for payload, so the maximum depends only on the kept header. A
        // kept PCR ends at 16 and leaves 176.
        EXPECT_EQ(packet->maximumPayloadByteLength(), 192 - c.header);
        if (c.flags >= 0) {
            EXPECT_EQ(packet->bytes()[9], c.flags);
        }
        std::span<const uint8_t> bytes = packet->bytes();
        // Stuffing must fill the whole gap up to the payload; a leftover private or extension byte
        // would show here.
        for (uint32_t i = c.stuffingStart; i < packet->payloadByteOffset(); ++i) ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;
        // The field length does not count its own byte at offset 8, so the field ends at length +
        // 9. A length of 7 ends at 16, and 183 ends at 192 with no payload left.
        uint32_t fieldEnd = packet->adaptationFieldFlag() ? packet->adaptationFieldLength() + 9 : 8;
        EXPECT_EQ(fieldEnd, packet->payloadByteOffset());
        EXPECT_EQ(std::vector<uint8_t>(packet->payloadData().begin(), packet->payloadData().end()),
                  std::vector<uint8_t>(payload.begin(), payload.begin() + c.payload));
        // The raw operations agree with the object, and normalising again changes nothing.
        EXPECT_EQ(TMBTransportPacket::payloadLengthFromBytes(raw), c.payload);
        EXPECT_EQ(TMBTransportPacket::payloadByteOffsetFromBytes(raw), 192 - c.payload);
        auto again = TMBTransportPacket::packetFromData(packet->packetData());
        EXPECT_EQ(again->packetData(), packet->packetData());
        EXPECT_EQ(again->headerByteLength(), c.header);
    }
}

TEST(TMBTransportPacket, DecodesHeaderAndClockFields) {
    // Flags 0xFC switch on discontinuity, random access, stream priority, PCR, OPCR and splice
    // countdown together. The countdown is signed, so 0xFD reads as -3.
    SourcePacket raw = makeSourcePacket(0x1001, true, counting(169), concat(concat({14, 0xFC}, pcr), concat(opcr, {uint8_t(0xFD)})));
    // Byte 0 is shared: the top two bits are the copy permission and the low six are the top of
    // the 30-bit arrival time.
    raw[0] = 0xC0 | 0x12;
    raw[1] = 0x34;
    raw[2] = 0x56;
    raw[3] = 0x78;
    // 0xA0 adds the transport error and priority bits around the unit start bit 0x40 that is
    // already set. In byte 7, 0x80 gives scrambling control 2 and the low four bits hold the
    // continuity counter.
    raw[5] |= 0xA0;
    raw[7] |= 0x80 | 0x09;
    auto packet = TMBTransportPacket::packetFromData(raw);
    EXPECT_EQ(packet->copyPermission(), 3);
    EXPECT_EQ(packet->arrivalTimeStamp(), 0x12345678u);
    EXPECT_EQ(packet->syncByte(), 0x47);
    EXPECT_TRUE(packet->transportErrorIndicator());
    EXPECT_TRUE(packet->payloadUnitStartIndicator());
    EXPECT_TRUE(packet->transportPriority());
    EXPECT_EQ(packet->pid(), 0x1001u);
    EXPECT_EQ(packet->transportScramblingControl(), 2);
    EXPECT_EQ(packet->continuityCounter(), 9);
    EXPECT_TRUE(packet->discontinuityIndicator());
    EXPECT_TRUE(packet->randomAccessIndicator());
    EXPECT_TRUE(packet->elementaryStreamPriority());
    EXPECT_EQ(packet->pcrBase(), 0x2468ACF1u);
    EXPECT_EQ(packet->pcrExtension(), 0x2Au);
    EXPECT_EQ(packet->originalPcrBase(), 3u);
    EXPECT_EQ(packet->originalPcrExtension(), 5u);
    EXPECT_EQ(packet->spliceCountdown(), -3);

    // A full payload leaves no adaptation field, and then the getters for its flags and clocks
    // answer false or 0 instead of reading payload bytes.
    auto plain = TMBTransportPacket::packetWithPayloadData(counting(184), false, 0x100);
    EXPECT_EQ(plain->adaptationFieldLength(), TMBTransportPacket::noAdaptationField);
    EXPECT_FALSE(plain->randomAccessIndicator());
    EXPECT_EQ(plain->pcrBase(), 0u);
    EXPECT_EQ(plain->spliceCountdown(), 0);
    EXPECT_EQ(plain->packetNumber(), TMBTransportPacket::unknownPacketNumber);
}

// The adaptation field takes up whatever the payload leaves, so its length is 183 minus the
// payload size. 183 bytes leave room for the length byte alone, 182 add a flags byte, and 180 add
// two bytes of stuffing. With 184 there is no field, and with 0 the payload flag is cleared.
TEST(TMBTransportPacket, BuildsPacketsAroundPayloads) {
    struct Case {
        std::size_t payload;
        bool payloadFlag;
        uint32_t adaptationLength;
        std::vector<uint8_t> fieldBytes;  // bytes 8.. of the adaptation field
    } cases[] = {
        {184, true, 0x7FFFFFFF, {}},
        {183, true, 0, {0}},
        {182, true, 1, {1, 0x00}},
        {180, true, 3, {3, 0x00, 0xFF, 0xFF}},
        {1, true, 182, {182, 0x00, 0xFF}},
        {0, false, 183, {183, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        std::vector<uint8_t> payload = counting(c.payload, 7);
        auto packet = TMBTransportPacket::packetWithPayloadData(payload, true, 0x1400);
        EXPECT_EQ(packet->syncByte(), 0x47);
        EXPECT_EQ(packet->pid(), 0x1400u);
        EXPECT_TRUE(packet->payloadUnitStartIndicator());
        EXPECT_EQ(packet->payloadFieldFlag(), c.payloadFlag);
        EXPECT_EQ(packet->headerByteLength(), 8u);
        EXPECT_EQ(packet->payloadByteLength(), c.payload);
        EXPECT_EQ(packet->adaptationFieldLength(), c.adaptationLength);
        EXPECT_EQ(std::vector<uint8_t>(packet->bytes().begin() + 8, packet->bytes().begin() + 8 + c.fieldBytes.size()), c.fieldBytes);
        EXPECT_EQ(std::vector<uint8_t>(packet->bytes().end() - c.payload, packet->bytes().end()), payload);
        EXPECT_EQ(TMBTransportPacket::payloadLengthFromBytes(packet->bytes()), c.payload);
    }
}

TEST(TMBTransportPacket, NullPacketCarriesZeroPayloadOnTheNullPid) {
    auto packet = TMBTransportPacket::nullPacket();
    EXPECT_EQ(packet->pid(), TMBTransportPacket::nullPid);
    EXPECT_EQ(packet->syncByte(), 0x47);
    EXPECT_FALSE(packet->payloadUnitStartIndicator());
    EXPECT_FALSE(packet->adaptationFieldFlag());
    EXPECT_TRUE(packet->payloadFieldFlag());
    EXPECT_EQ(packet->payloadByteLength(), 184u);
    for (uint8_t b : packet->payloadData()) ASSERT_EQ(b, 0);
}

TEST(TMBTransportPacket, CopiesBytesOutWithinTheirBounds) {
    auto packet = TMBTransportPacket::packetWithPayloadData(counting(180), false, 0x1011);
    uint8_t buffer[300];
    EXPECT_EQ(packet->getPacketBytes({buffer, 300}), 192u);
    // Packet bytes are copied as far as the buffer and the packet allow: 192 - 100 = 92. Offset
    // 192 is valid and copies nothing.
    EXPECT_EQ(packet->getPacketBytes({buffer, 300}, 100), 92u);
    EXPECT_EQ(buffer[0], packet->bytes()[100]);
    EXPECT_EQ(packet->getPacketBytes({buffer, 10}, 192), 0u);
    // A payload copy is all or nothing: a buffer one byte short gets 0, not a cut payload.
    EXPECT_EQ(packet->getPayloadIntoBytes({buffer, 179}), 0u);
    EXPECT_EQ(packet->getPayloadIntoBytes({buffer, 180}), 180u);
    EXPECT_EQ(buffer[179], 179);
    EXPECT_EQ(TMBTransportPacket::getPayloadFromBytes(packet->bytes(), {buffer, 10}), 0u);
    EXPECT_EQ(TMBTransportPacket::getPayloadFromBytes(packet->bytes(), {buffer, 180}), 180u);
}

TEST(TMBMutableTransportPacket, SettersChangeOnlyTheirFields) {
    auto packet = TMBMutableTransportPacket::packetWithPayloadData(counting(184), false, 0x1011);
    packet->setCopyPermission(3);
    packet->setArrivalTimeStamp(0xFFFFFFFF);
    EXPECT_EQ(packet->copyPermission(), 3);
    // Arrival time has 30 bits, so the upper two of the argument are dropped. Otherwise they would
    // overwrite the copy permission in the same byte.
    EXPECT_EQ(packet->arrivalTimeStamp(), 0x3FFFFFFFu);
    packet->setArrivalTimeStamp(0x01020304);
    EXPECT_EQ(packet->copyPermission(), 3);
    EXPECT_EQ(packet->arrivalTimeStamp(), 0x01020304u);
    // Only the low four bits are taken. Bit 0x10 of the argument falls on the payload flag in the
    // same byte and must not touch it.
    packet->setContinuityCounter(0x1E);
    EXPECT_EQ(packet->continuityCounter(), 0xE);
    EXPECT_TRUE(packet->payloadFieldFlag());
    EXPECT_EQ(packet->pid(), 0x1011u);
    EXPECT_TRUE(packet->isMutable());
}

TEST(TMBMutableTransportPacket, NewPayloadKeepsClockFieldsAndRestuffs) {
    // Flags 0x50 are random access and PCR. The kept header ends at 16, which leaves room for 176
    // payload bytes.
    SourcePacket raw = makeSourcePacket(0x1001, false, counting(176), concat({7, 0x50}, pcr));
    auto packet = TMBMake<TMBMutableTransportPacket>(std::span<const uint8_t>(raw));
    packet->setPayloadData(counting(100, 9));
    EXPECT_EQ(packet->headerByteLength(), 16u);
    EXPECT_EQ(packet->payloadByteLength(), 100u);
    // 184 - 100 = 84 bytes go to the adaptation field, one of them for its length. The payload is
    // at the packet's end, so it starts at 192 - 100 = 92, with stuffing from 16 up to there.
    EXPECT_EQ(packet->adaptationFieldLength(), 83u);
    EXPECT_EQ(packet->pcrBase(), 0x2468ACF1u);
    EXPECT_TRUE(packet->randomAccessIndicator());
    EXPECT_EQ(packet->bytes()[16], 0xFF);
    EXPECT_EQ(packet->bytes()[92], 9);
    // Filling the full 176 bytes removes the stuffing again and still leaves the PCR in place.
    packet->setPayloadData(counting(176));
    EXPECT_EQ(packet->adaptationFieldLength(), 7u);
    EXPECT_EQ(packet->pcrBase(), 0x2468ACF1u);
}

// The length limit depends on the packet: 184 bytes for a new one, but 176 once a PCR is kept, so
// 177 fails there. A packet built with an empty payload has its payload flag cleared and refuses
// even one byte later. Offset 193 lies past the end, while 192 is still accepted.
TEST(TMBTransportPacket, MisuseFailsWithItsMessage) {
    SourcePacket raw = makeSourcePacket(0x1011, false, counting(184));
    std::vector<uint8_t> tooLong = counting(185);
    struct Case {
        std::function<void()> body;
        std::string message;
    } cases[] = {
        {[&] { TMBTransportPacket::packetFromData(std::span<const uint8_t>(raw).first(191)); }, "Invalid source packet length"},
        {[&] { TMBTransportPacket::pidFromBytes(std::span<const uint8_t>(raw).first(191)); }, "Invalid source packet length"},
        {[&] { TMBTransportPacket::payloadFromBytes(std::span<const uint8_t>(raw).first(8)); }, "Invalid source packet length"},
        {[&] { TMBTransportPacket::packetWithPayloadData(tooLong, false, 0x1011); }, "Invalid source packet payload length"},
        {[&] {
             SourcePacket withPcr = makeSourcePacket(0x1011, false, counting(176), concat({7, 0x10}, pcr));
             TMBMake<TMBMutableTransportPacket>(std::span<const uint8_t>(withPcr))->setPayloadData(counting(177));
         },
         "Invalid source packet payload length"},
        {[&] { TMBMutableTransportPacket::packetWithPayloadData({}, false, 0x1011)->setPayloadData(counting(1)); },
         "Source packet header disallows payload"},
        {[&] {
             uint8_t buffer[4];
             TMBTransportPacket::nullPacket()->getPacketBytes(buffer, 193);
         },
         "Invalid packet byte offset"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureMessage(c.body), c.message);
}
