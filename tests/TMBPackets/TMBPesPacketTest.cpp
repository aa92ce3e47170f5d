/*
 * Checks how PES packets are rebuilt from 192-byte source packets, built from plain payloads, and
 * cut into transport packets again. The local helpers make PES bytes and slice them, so a test can
 * compare the reassembled data with what it began with. A packet under reassembly starts from a
 * first source packet, takes further ones in order, and gives out its data once it is complete. A
 * transport packet producer made from a PES packet is tied to that packet and its data version, so
 * changing the packet makes an older producer unusable. The last test covers a separate producer
 * that fetches whole PES packets by index from a source object.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PacketTestSupport.h"
#include "TMBFailure.h"
#include "TMBMutablePesPacket.h"
#include "TMBPesPacket.h"
#include "TMBPesPacketProducer.h"
#include "TMBTransportPacketProducer.h"

namespace {
// Expected messages below spell this PID out as 0x1400, so a new value here needs the same change
// in those strings.
constexpr uint32_t igPid = 0x1400;

// Splits PES bytes into source packets the way a muxer does: 184 bytes each, the last one stuffed.
std::vector<SourcePacket> packetise(const std::vector<uint8_t>& pes, uint32_t pid) {
    // Only the slice at offset 0 gets the payload unit start flag. 400 bytes give slices of 184,
    // 184 and 32, and empty input gives no packets at all.
    std::vector<SourcePacket> packets;
    for (std::size_t start = 0; start < pes.size(); start += 184) {
        // std::min needs the explicit type, because the literal 184 is an int and deduction
        // against std::size_t would fail.
        std::size_t length = std::min<std::size_t>(184, pes.size() - start);
        std::vector<uint8_t> payload(pes.begin() + start, pes.begin() + start + length);
        packets.push_back(makeSourcePacket(pid, start == 0, payload));
    }
    return packets;
}

// Builds a bounded PES packet of exactly total bytes: nine fixed header bytes, five for each time
// stamp, then counting filler. total must be at least the header size, because the filler length
// is an unsigned subtraction that would wrap. pesBytes(400) has a 14-byte header and 386 payload
// bytes.
std::vector<uint8_t> pesBytes(std::size_t total, uint8_t streamID = 0xBD, int timeStamps = 1) {
    uint8_t headerDataLength = uint8_t(timeStamps * 5);
    // The PES length field counts only the bytes after itself, and it ends at byte 6, so a
    // 400-byte packet stores 394.
    std::vector<uint8_t> header = makePesHeader(streamID, uint32_t(total - 6), timeStamps, headerDataLength);
    return concat(header, counting(total - header.size(), 0x30));
}

// A missing error becomes an empty string, so a test that expects a message fails on the
// comparison instead of dereferencing null.
std::string errorText(const TMBErrorRef& error) { return error ? error->localizedDescription() : ""; }

// std::span has no equality operator, so spans are copied into vectors before EXPECT_EQ compares
// them.
std::vector<uint8_t> bytesOf(std::span<const uint8_t> span) { return {span.begin(), span.end()}; }
}  // namespace

// Each case spoils one thing in a first source packet and expects null plus a message naming the
// fault. One case has an empty message and marks input that must be accepted.
TEST(TMBPesPacket, RefusesBadFirstPackets) {
    auto firstPacket = [](const std::vector<uint8_t>& payload) { return makeSourcePacket(igPid, true, payload); };
    // 184 bytes fill exactly one payload, so this packet would be complete at once; its length
    // field holds 178. The index given to with() counts from the start of the PES bytes, not of
    // the source packet.
    std::vector<uint8_t> good = pesBytes(184);
    auto with = [&](std::size_t index, uint8_t value) {
        std::vector<uint8_t> p = good;
        p[index] = value;
        return firstPacket(p);
    };
    SourcePacket noStart = makeSourcePacket(igPid, false, good);
    SourcePacket lostSync = firstPacket(good);
    // Byte 4 follows the four extra bytes that a source packet puts before the transport packet,
    // so it is the sync byte, normally 0x47.
    lostSync[4] = 0x46;
    // The size cases rest on small sums. Setting byte 5 to 10 declares 6 + 10 = 16 bytes while the
    // first payload has 184. A length of 3 declares 9 bytes, but 5 header data bytes move the
    // header end to 14. Header data of 200 would end at 209, past 184. The unbounded variant
    // claims 9 + 180 = 189 header bytes in a 20-byte payload. Flags 0xC0 announce two stamps,
    // which take 10 bytes where the header reserves 5.
    struct Case {
        const char* name;
        SourcePacket packet;
        std::string message;
    } cases[] = {
        {"no payload unit start", noStart, "does not start a PES packet"},
        {"out of sync", lostSync, "is out of sync"},
        {"8-byte payload", firstPacket({0, 0, 1, 0xBD, 0, 2, 0x80, 0}), "does not begin with a PES packet header"},
        {"wrong start code", with(2, 2), "does not begin with a PES packet header"},
        {"wrong marker bits", with(6, 0x40), "does not begin with a PES packet header"},
        {"length below 3", firstPacket(makePesHeader(0xBD, 2, 0, 0)), "does not fit its header or first payload"},
        {"length shorter than first payload", with(5, 10), "does not fit its header or first payload"},
        {"length shorter than header", firstPacket(concat({0, 0, 1, 0xBD, 0, 3, 0x80, 0x80, 5}, {})), "does not fit its header or first payload"},
        {"minimal unbounded header is accepted", firstPacket(makePesHeader(0xE0, 0, 0, 0)), ""},
        {"header data longer than payload", with(8, 200), "does not fit its header or first payload"},
        {"unbounded header data beyond payload", firstPacket([] { auto h = makePesHeader(0xE0, 0, 0, 0); h[8] = 180; h.resize(20); return h; }()), "does not fit the first payload"},
        {"no room for PTS and DTS", with(7, 0xC0), "too short for its time stamps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMBErrorRef error;
        auto packet = TMBPesPacket::packetFromTransportPacketBytes(c.packet, 7, &error);
        // The accepted case has length 0, which means unbounded, so nine header bytes with no
        // payload behind them are enough.
        if (c.message.empty()) {
            EXPECT_TRUE(packet);
            continue;
        }
        EXPECT_FALSE(packet);
        EXPECT_NE(errorText(error).find(c.message), std::string::npos) << errorText(error);
        // The packet number passed in, here 7, must reach the message together with the PID in
        // hexadecimal.
        EXPECT_NE(errorText(error).find("Source packet 7 of PID 0x1400"), std::string::npos) << errorText(error);
        // The error argument is optional and the packet number may be unknown; the refusal has to
        // be the same without them.
        EXPECT_FALSE(TMBPesPacket::packetFromTransportPacketBytes(c.packet, TMBTransportPacket::unknownPacketNumber));
    }
}

// Follows one bounded packet through all its states: started, continued, complete, and closed to
// more data.
TEST(TMBPesPacket, ReassemblesABoundedPacketWithItsStreamPositions) {
    std::vector<uint8_t> pes = pesBytes(400);
    std::vector<SourcePacket> packets = packetise(pes, igPid);
    ASSERT_EQ(packets.size(), 3u);
    auto packet = TMBPesPacket::packetFromTransportPacketBytes(packets[0], 10);
    ASSERT_TRUE(packet);
    EXPECT_FALSE(packet->isComplete());
    // packetData stays empty until completion, although 184 bytes have already been taken in. The
    // header fields can be read from the first packet on.
    EXPECT_TRUE(packet->packetData().empty());
    EXPECT_EQ(packet->streamID(), 0xBD);
    EXPECT_EQ(packet->headerDataLength(), 5u);
    EXPECT_EQ(packet->streamPid(), igPid);
    // Each append that adds bytes must change the version, because other objects use it to notice
    // that the data moved on.
    uint64_t version = packet->packetDataVersion();
    EXPECT_TRUE(packet->appendTransportPacketBytes(packets[1], 11));
    EXPECT_NE(packet->packetDataVersion(), version);
    EXPECT_FALSE(packet->isComplete());
    auto last = TMBTransportPacket::packetFromData(packets[2]);
    // Number 12 is skipped on purpose: source ranges follow the packet numbers given, not the
    // count of appended packets.
    last->setPacketNumber(13);
    EXPECT_TRUE(packet->appendTransportPacket(last.get()));
    ASSERT_TRUE(packet->isComplete());
    EXPECT_EQ(bytesOf(packet->packetData()), pes);
    // Nine fixed bytes and one 5-byte time stamp put the payload at 14, which leaves 400 - 14 =
    // 386 bytes.
    EXPECT_EQ(packet->payloadByteOffset(), 14u);
    EXPECT_EQ(packet->payloadByteLength(), 386u);
    EXPECT_EQ(bytesOf(packet->payloadData()), std::vector<uint8_t>(pes.begin() + 14, pes.end()));
    // A range begins at packet number * 192 plus the payload offset inside the source packet. Full
    // packets have their payload at 8; the last carries 32 bytes at its end, so it starts at 192 -
    // 32 = 160.
    std::vector<TMBRange64> expected = {{10 * 192 + 8, 184}, {11 * 192 + 8, 184}, {13 * 192 + 160, 32}};
    EXPECT_EQ(packet->packetSourceRanges(), expected);
    // Passing null means that no more data follows. On a complete packet this succeeds and changes
    // nothing.
    EXPECT_TRUE(packet->appendTransportPacket(nullptr));

    TMBErrorRef error;
    EXPECT_FALSE(packet->appendTransportPacketBytes(packets[1], 14, &error));
    EXPECT_NE(errorText(error).find("already complete"), std::string::npos);
}

// A refused continuation must leave the packet incomplete. Every case therefore starts a fresh
// packet from the same first source packet, which supplies 184 of the 300 bytes.
TEST(TMBPesPacket, RefusesBadContinuations) {
    std::vector<uint8_t> pes = pesBytes(300);
    std::vector<SourcePacket> packets = packetise(pes, igPid);
    SourcePacket startAgain = packets[1];
    // Byte 5 is the second byte of the transport header, and 0x40 in it is the payload unit start
    // indicator.
    startAgain[5] |= 0x40;
    SourcePacket otherPid = makeSourcePacket(0x1200, false, std::vector<uint8_t>(pes.begin() + 184, pes.end()));
    // The adaptation field length of 183 plus its own length byte fills the 184 bytes behind the
    // header, so no payload is left.
    SourcePacket noPayload = makeSourcePacket(igPid, false, {}, {183, 0}, false);
    // 116 bytes are still due after the first packet, so a full payload of 184 would bring the
    // total to 368.
    SourcePacket overflow = makeSourcePacket(igPid, false, counting(184));
    struct Case {
        const char* name;
        SourcePacket packet;
        std::string message;
    } cases[] = {
        {"payload unit start set", startAgain, "its payload unit start indicator is set"},
        {"other PID", otherPid, "cannot continue the PES packet of PID 0x1400"},
        {"no payload", noPayload, "carries no payload"},
        {"overflow", overflow, "overflows the PES packet length of 300 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto packet = TMBPesPacket::packetFromTransportPacketBytes(packets[0], 0);
        TMBErrorRef error;
        EXPECT_FALSE(packet->appendTransportPacketBytes(c.packet, 1, &error));
        EXPECT_NE(errorText(error).find(c.message), std::string::npos) << errorText(error);
        EXPECT_FALSE(packet->isComplete());
    }
    auto packet = TMBPesPacket::packetFromTransportPacketBytes(packets[0], 0);
    TMBErrorRef error;
    // Ending a bounded packet early is an error that reports how far it got, whereas an unbounded
    // packet is completed by the same call.
    EXPECT_FALSE(packet->appendTransportPacket(nullptr, &error));
    EXPECT_EQ(errorText(error), "The PES packet of PID 0x1400 ended after 184 of its 300 bytes.");
    // Asking an incomplete packet for its payload or for a transport packet producer is a
    // programming failure caught by failureMessage, not an error returned through a reference.
    EXPECT_EQ(failureMessage([&] { packet->payloadData(); }), "Payload not available from incomplete PES packet");
    EXPECT_EQ(failureMessage([&] { packet->transportPacketProducerWithPid(igPid); }),
              "Payload not available from incomplete PES packet");
}

// A PES length of 0 leaves the end open, so the packet cannot know from its own bytes that it is
// finished. The caller has to say so by appending nothing.
TEST(TMBPesPacket, UnboundedPacketEndsWhenNothingIsAppended) {
    std::vector<uint8_t> pes = concat(makePesHeader(0xE0, 0, 2, 10), counting(600));
    // 9 fixed header bytes, 10 for two time stamps and 600 of payload make 619, which is three
    // full packets of 184 and one of 67.
    ASSERT_EQ(pes.size(), 619u);
    std::vector<SourcePacket> packets = packetise(pes, 0x1011);
    ASSERT_EQ(packets.size(), 4u);
    auto packet = TMBPesPacket::packetFromTransportPacketBytes(packets[0], 0);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->appendTransportPacketBytes(packets[1], TMBTransportPacket::unknownPacketNumber));
    // One packet with an unknown number makes the source ranges unusable as a whole. They stay
    // empty even after later packets arrive with known numbers, since a partial list would hide a
    // gap.
    EXPECT_TRUE(packet->packetSourceRanges().empty());
    EXPECT_TRUE(packet->appendTransportPacketBytes(packets[2], 2));
    EXPECT_TRUE(packet->packetSourceRanges().empty());
    EXPECT_FALSE(packet->isComplete());
    EXPECT_TRUE(packet->appendTransportPacketBytes(packets[3], 3));
    // Empty bytes end the packet just as a null transport packet does.
    EXPECT_TRUE(packet->appendTransportPacketBytes({}, 0));
    ASSERT_TRUE(packet->isComplete());
    EXPECT_EQ(bytesOf(packet->packetData()), pes);
    EXPECT_EQ(packet->payloadByteLength(), 600u);
}

TEST(TMBPesPacket, UnboundedPacketRefusesToGrowWithoutLimit) {
    // The 9-byte header and 175 payload bytes fill the first packet exactly, so the pending data
    // grows in whole steps of 184.
    SourcePacket first = makeSourcePacket(0x1011, true, concat(makePesHeader(0xE0, 0, 0, 0), counting(175)));
    SourcePacket next = makeSourcePacket(0x1011, false, counting(184));
    auto packet = TMBPesPacket::packetFromTransportPacketBytes(first, 0);
    ASSERT_TRUE(packet);
    std::size_t appended = 0;
    TMBErrorRef error;
    while (packet->appendTransportPacketBytes(next, TMBTransportPacket::unknownPacketNumber, &error)) ++appended;
    // The first packet counts toward the limit of 67108864 bytes. 364721 appends bring the total
    // to 67108848, and one more would reach 67109032, so it is refused.
    EXPECT_EQ(appended, (TMBPesPacket::maximumUnboundedPacketByteLength - 184) / 184);
    EXPECT_NE(error->localizedDescription().find("makes the unbounded PES packet longer than 67108864 bytes"), std::string::npos);
    EXPECT_LE(packet->pendingData().size(), TMBPesPacket::maximumUnboundedPacketByteLength);
    // Refusing the last append does not spoil the data already gathered, and the packet can still
    // be ended.
    EXPECT_TRUE(packet->appendTransportPacket(nullptr));
}

TEST(TMBPesPacket, TimeStampsRoundTripInTheStandardLayout) {
    // The values cover zero, the lowest bit, an ordinary time and the full 33-bit range. The
    // largest one sets every bit a time stamp can hold.
    for (uint64_t value : {0ull, 1ull, 90000ull, 0x123456789ull, (1ull << 33) - 1}) {
        SCOPED_TRACE(value);
        auto packet = TMBMutablePesPacket::packetWithPayloadData(counting(20), 0xBD, igPid, true, true, true);
        packet->setPts(value);
        // The XOR with an alternating 33-bit pattern gives a DTS that differs from the PTS in many
        // bits, so mixing up the two fields would show.
        packet->setDts(value ^ 0x155555555ull);
        EXPECT_EQ(packet->pts(), value);
        EXPECT_EQ(packet->dts(), value ^ 0x155555555ull);
        const uint8_t* b = packet->packetData().data();
        // The mask keeps the 4-bit prefix and the marker in bit 0. With both stamps present the
        // PTS prefix is 3 and the DTS prefix is 1; the value bits between them are masked out.
        EXPECT_EQ(b[9] & 0xF1, 0x31);
        EXPECT_EQ(b[14] & 0xF1, 0x11);
        // The standard layout puts a marker bit of 1 at the end of the third and fifth stamp byte
        // as well.
        EXPECT_EQ(b[11] & 1, 1);
        EXPECT_EQ(b[13] & 1, 1);
    }
    auto ptsOnly = TMBMutablePesPacket::packetWithPayloadData(counting(20), 0xBD, igPid, true, true, false);
    ptsOnly->setPts(0x123456789ull);
    // 0x123456789 is cut into groups of 3, 8, 7, 8 and 7 bits: 4, 0x8D, 0x0A, 0xCF and 9. With
    // prefix 2 and markers, the first byte is 0x20 | 4 << 1 | 1 = 0x29, the third is 0x0A << 1 | 1
    // = 0x15 and the fifth is 9 << 1 | 1 = 0x13.
    EXPECT_EQ(std::vector<uint8_t>(ptsOnly->packetData().begin() + 9, ptsOnly->packetData().begin() + 14),
              (std::vector<uint8_t>{0x29, 0x8D, 0x15, 0xCF, 0x13}));
    // Without a DTS field, dts() answers with the PTS; without either field both answers are 0.
    EXPECT_EQ(ptsOnly->dts(), 0x123456789ull);
    auto none = TMBPesPacket::packetWithPayloadData(counting(20), 0xBD, igPid, false, false, false);
    EXPECT_EQ(none->pts(), 0u);
    EXPECT_EQ(none->dts(), 0u);
}

TEST(TMBPesPacket, BuildsPacketsFromPayloads) {
    auto packet = TMBPesPacket::packetWithPayloadData(counting(100), 0xBD, igPid, true, true, true);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->isComplete());
    // The length 113 is 3 fixed bytes, 10 stamp bytes and 100 of payload. In 0x84 the top bits are
    // the marker and 0x04 is the data alignment flag; 0xC0 announces PTS and DTS. Stamps that have
    // not been set hold 0 but already carry their prefixes and markers.
    std::vector<uint8_t> expected = concat({0, 0, 1, 0xBD, 0, 113, 0x84, 0xC0, 10, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1},
                                           counting(100));
    EXPECT_EQ(bytesOf(packet->packetData()), expected);
    EXPECT_EQ(packet->payloadByteOffset(), 19u);
    // The 16-bit length field also counts three header bytes, so 0xFFFF - 3 = 0xFFFC remain for
    // header data and payload together.
    EXPECT_EQ(packet->maximumPayloadByteLength(), 0xFFFCu - 10);
    EXPECT_TRUE(packet->packetSourceRanges().empty());

    // The size cases sit on both sides of the 16-bit limit: 65532 + 3 = 65535 fits without stamps,
    // and 65527 + 5 + 3 = 65535 fits with a PTS. Stream ID 0xC0 is refused even with a small
    // payload, while an empty payload is allowed.
    struct Case {
        std::size_t payload;
        uint8_t streamID;
        bool pts;
        bool made;
    } cases[] = {
        {65532, 0xE0, false, true}, {65533, 0xE0, false, false}, {65527, 0xBF, true, true},
        {65528, 0xBF, true, false}, {10, 0xC0, false, false},    {0, 0xBD, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        auto made = TMBPesPacket::packetWithPayloadData(std::vector<uint8_t>(c.payload, 1), c.streamID, 0x1011, false, c.pts, false);
        EXPECT_EQ(bool(made), c.made);
        if (made) {
            EXPECT_EQ(made->packetData().size(), 9 + (c.pts ? 5 : 0) + c.payload);
        }
    }
}

// Swapping the payload must rewrite the length field and change the data version, but keep the
// header and its PTS.
TEST(TMBMutablePesPacket, ReplacesThePayloadBehindTheHeader) {
    auto packet = TMBMutablePesPacket::packetWithPayloadData(counting(100), 0xBD, igPid, true, true, false);
    packet->setPts(4500);
    uint64_t version = packet->packetDataVersion();
    packet->setPayloadData(counting(30, 9));
    EXPECT_NE(packet->packetDataVersion(), version);
    EXPECT_EQ(packet->pts(), 4500u);
    // The stored length covers 5 bytes of PTS, 3 fixed header bytes and the 30 new payload bytes.
    EXPECT_EQ(packet->pesPacketLength(), 5u + 3 + 30);
    EXPECT_EQ(bytesOf(packet->payloadData()), counting(30, 9));
    EXPECT_EQ(packet->packetData().size(), 14u + 30);
    std::vector<uint8_t> largest(packet->maximumPayloadByteLength(), 2);
    packet->setPayloadData(largest);
    // The largest payload allowed with a PTS is 65527 bytes, which brings the length field to its
    // top value without wrapping.
    EXPECT_EQ(packet->pesPacketLength(), 0xFFFFu);
}

// A full round trip: the transport packets made from a PES packet are fed straight back into
// reassembly and must give the same bytes.
TEST(TMBPesPacket, SplitsIntoTransportPacketsAndBack) {
    std::vector<uint8_t> payload = counting(386);
    auto pes = TMBMutablePesPacket::packetWithPayloadData(payload, 0xBD, igPid, true, true, false);
    pes->setPts(123456);
    auto producer = pes->transportPacketProducerWithPid(igPid);
    ASSERT_EQ(producer->packetCount(), 3u);
    std::vector<uint32_t> lengths;
    TMBRef<TMBPesPacket> reassembled;
    for (uint64_t i = 0; i < producer->packetCount(); ++i) {
        auto packet = producer->packetAtIndex(i);
        ASSERT_TRUE(packet);
        EXPECT_TRUE(packet->isMutable());
        EXPECT_EQ(packet->pid(), igPid);
        EXPECT_EQ(packet->payloadUnitStartIndicator(), i == 0);
        lengths.push_back(packet->payloadByteLength());
        // Index 0 carries the unit start and must open the new packet. The others continue it in
        // ascending order, and the bounded length completes it at the last one.
        if (i == 0) {
            reassembled = TMBPesPacket::packetFromTransportPacket(*packet);
        } else {
            EXPECT_TRUE(reassembled->appendTransportPacket(packet.get()));
        }
    }
    EXPECT_EQ(lengths, (std::vector<uint32_t>{184, 184, 32}));
    // The last packet holds 32 bytes, so the adaptation field has to fill 184 - 32 = 152 bytes:
    // one length byte and a length of 151.
    EXPECT_EQ(producer->packetAtIndex(2)->adaptationFieldLength(), 151u);
    ASSERT_TRUE(reassembled->isComplete());
    EXPECT_EQ(bytesOf(reassembled->packetData()), bytesOf(pes->packetData()));
    EXPECT_EQ(reassembled->pts(), 123456u);
    EXPECT_EQ(producer->packetAtIndex(3), nullptr);

    // The packet count is the total size divided by 184 and rounded up. 368 bytes still fit in two
    // packets, and one more byte needs a third.
    struct Count {
        std::size_t total;
        uint64_t packets;
    } counts[] = {{9, 1}, {184, 1}, {185, 2}, {368, 2}, {369, 3}};
    for (const Count& c : counts) {
        auto sized = TMBPesPacket::packetWithPayloadData(std::vector<uint8_t>(c.total - 9, 0), 0xBD, igPid, false, false, false);
        EXPECT_EQ(sized->transportPacketProducerWithPid(igPid)->packetCount(), c.packets) << c.total;
    }
}

// Packets beyond the PES data become null packets when the count is raised, so the output can be
// padded to a wanted size. 391 payload bytes and 9 header bytes fill three packets, which leaves
// indexes 3 and 4 as padding.
TEST(TMBPesPacket, RaisedProducerCountPadsWithNullPackets) {
    auto pes = TMBPesPacket::packetWithPayloadData(counting(391), 0xBD, igPid, true, false, false);
    auto producer = pes->transportPacketProducerWithPid(igPid);
    ASSERT_EQ(producer->packetCount(), 3u);
    producer->setPacketCount(5);
    for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(producer->packetAtIndex(i)->pid(), i < 3 ? igPid : TMBTransportPacket::nullPid) << i;
    EXPECT_EQ(producer->packetAtIndex(5), nullptr);

    // With no source behind it, a producer answers every index below its count with a null packet.
    auto nulls = TMBTransportPacketProducer::packetProducerWithPacketCount(2);
    EXPECT_EQ(nulls->packetAtIndex(1)->pid(), TMBTransportPacket::nullPid);
    EXPECT_EQ(nulls->packetAtIndex(2), nullptr);
}

// The cases share pes and run in order, so the first one's change of the PTS is seen by those
// after it. Each of them makes its own producer and starts from the current data version.
TEST(TMBPesPacket, ProducerMisuseFailsWithItsMessage) {
    auto pes = TMBMutablePesPacket::packetWithPayloadData(counting(300), 0xBD, igPid, true, true, true);
    auto other = TMBPesPacket::packetWithPayloadData(counting(300), 0xBD, igPid, true, true, true);
    struct Case {
        std::function<void()> body;
        std::string message;
    } cases[] = {
        {[&] {
             auto producer = pes->transportPacketProducerWithPid(igPid);
             pes->setPts(90000);
             producer->packetAtIndex(0);
         },
         "Data version changed for PES transport packet producer"},
        {[&] { pes->packetAtIndex(0, *other->transportPacketProducerWithPid(igPid)); },
         "Invalid PES transport packet producer"},
        {[&] { TMBTransportPacketProducer::packetProducerWithPacketCount(2, pes.get())->packetAtIndex(0); },
         "Missing context for PES transport packet producer"},
        {[&] {
             // 300 payload bytes and a 19-byte header need two packets, so index 2 is out of
             // range. Asking the PES packet directly fails, whereas the producer answers null for
             // an index at or past its count.
             auto producer = pes->transportPacketProducerWithPid(igPid);
             pes->packetAtIndex(2, *producer);
         },
         "Invalid packet index for PES transport packet producer"},
        {[&] { TMBPesPacket::packetWithPayloadData(counting(3), 0xBD, igPid, false, false, true); },
         "PES packet cannot be configured for DTS without PTS"},
        {[&] { TMBMutablePesPacket::packetWithPayloadData(counting(3), 0xBD, igPid, false, false, false)->setPts(1); },
         "Cannot set PTS in PES packet not configured for PTS"},
        {[&] { TMBMutablePesPacket::packetWithPayloadData(counting(3), 0xBD, igPid, false, true, false)->setDts(1); },
         "Cannot set DTS in PES packet not configured for PTS and DTS"},
        {[&] { pes->setPayloadData(std::vector<uint8_t>(pes->maximumPayloadByteLength() + 1, 0)); },
         "Invalid PES packet payload length"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureMessage(c.body), c.message);
}

namespace {
// A source of a fixed number of small PES packets, as a graphics segment would be.
class TwoPacketSource : public TMBPesPacketProductionSourceProtocol {
public:
    uint64_t packetCountWithPacketProducer(const TMBPesPacketProducer&) override { return 2; }
    TMBRef<TMBPesPacket> packetAtIndex(uint64_t index, const TMBPesPacketProducer& producer) override {
        // The payload starts at the index, which lets a test tell the two packets apart. The PID
        // is taken from the producer, so the source does not need to know it.
        return TMBPesPacket::packetWithPayloadData(counting(4, uint8_t(index)), 0xBD, producer.streamPid(), true, true, false);
    }
};
}  // namespace

TEST(TMBPesPacketProducer, AnswersPacketsBelowBothCounts) {
    // The producer is given a plain pointer to this object. Declaring it first keeps it alive
    // until the producer reference is gone.
    TwoPacketSource source;
    // The producer is told 3 while the source offers 2. The lower number wins, so index 2 gives
    // null; once the producer's count drops to 1, index 1 does too.
    auto producer = TMBPesPacketProducer::packetProducerWithPacketCount(3, &source, igPid, TMBValue("context"));
    EXPECT_EQ(producer->context().stringValue(), "context");
    EXPECT_EQ(producer->packetAtIndex(1)->payloadData()[0], 1);
    EXPECT_EQ(producer->packetAtIndex(1)->streamPid(), igPid);
    EXPECT_EQ(producer->packetAtIndex(2), nullptr);
    producer->setPacketCount(1);
    EXPECT_EQ(producer->packetAtIndex(1), nullptr);
}
