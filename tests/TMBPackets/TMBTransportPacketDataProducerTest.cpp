/*
 * Checks a producer that passes stream bytes through and rewrites the copy permission bits of each
 * source packet to match an encryption flag. Bytes travel from MemorySource through a source data
 * producer into the transport packet producer under test, which is asked for ranges that need not
 * start or end on a packet boundary. The tests compare each answer with the source's own bytes,
 * changing only those at multiples of 192 where a packet has its sync byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PacketTestSupport.h"
#include "TMBDataProductionSourceProtocol.h"
#include "TMBSourceDataProducer.h"
#include "TMBTransportPacketDataProducer.h"

namespace {
// Serves bytes from memory and refuses a range that is not fully inside them. Producers hold a
// pointer to it, so it must outlive their reads.
class MemorySource : public TMBDataProductionSourceProtocol {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) override {
        // The offset is checked first so that the subtraction cannot wrap, and offset + length is
        // not computed because it could overflow. With 960 bytes, offset 959 and length 2 are
        // refused because only 1 byte remains.
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Five source packets whose first bytes carry every copy permission value and arrival time bits.
std::vector<uint8_t> streamBytes() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 5; ++i) {
        SourcePacket p = makeSourcePacket(0x1011, false, counting(184, uint8_t(i)));
        // The copy permission sits in the top two bits. The packets begin with 0x15, 0x55, 0x95,
        // 0xD5 and again 0x15, since 4 << 6 no longer fits in a byte. The low six bits belong to
        // the arrival time and must survive the stamping.
        p[0] = uint8_t((i << 6) | 0x15);
        p[3] = uint8_t(i);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return bytes;
}
}  // namespace

TEST(TMBTransportPacketDataProducer, StampsThePacketsThatStartInTheRange) {
    MemorySource source(streamBytes());
    const std::vector<uint8_t>& original = source.bytes();
    struct Case {
        bool encryption;
        // Range 100+500 covers the packet starts at 192, 384 and 576, while 5+100 covers none.
        // 191+2 crosses a boundary. 192+1 asks for a packet's first byte alone, so the stamp must
        // be right although the sync byte at 196 is outside the requested range.
        uint64_t offset, length;
    } cases[] = {{true, 0, 960}, {false, 0, 960}, {true, 100, 500}, {false, 192, 1}, {true, 191, 2}, {true, 5, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encryption << " " << c.offset << "+" << c.length);
        auto owned = TMBSourceDataProducer::dataProducerWithDataByteLength(original.size(), &source);
        auto producer = TMBTransportPacketDataProducer::dataProducerWithDataByteLength(original.size(), owned, c.encryption);
        EXPECT_EQ(producer->arePacketsEncrypted(), c.encryption);
        std::vector<uint8_t> buffer(c.length);
        ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), c.length, c.offset));
        for (uint64_t i = 0; i < c.length; ++i) {
            uint64_t position = c.offset + i;
            uint8_t expected = original[position];
            // Encryption sets both top bits and no encryption clears them: 0x55 becomes 0xD5 or
            // 0x15.
            if (position % 192 == 0) expected = uint8_t((expected & 0x3F) | (c.encryption ? 0xC0 : 0));
            ASSERT_EQ(buffer[i], expected) << "stream byte " << position;
        }
        producer->releaseDataProducer();
    }
}

// A packet without the sync byte 0x47 at its byte 4 is no source packet: its bytes pass unchanged.
TEST(TMBTransportPacketDataProducer, LeavesPacketsWithoutSyncByteUnchanged) {
    std::vector<uint8_t> bytes = streamBytes();
    // Packets 1 and 3 lose their sync byte. Their first bytes, 0x55 and 0xD5, have top bits that
    // clearing would remove, so a wrong stamp is visible. Packet 2 between them must still go from
    // 0x95 to 0x15, which shows that a bad packet does not shift the 192-byte grid.
    bytes[192 + 4] = 0x00;
    bytes[3 * 192 + 4] = 0xFF;
    MemorySource source(bytes);
    auto owned = TMBSourceDataProducer::dataProducerWithDataByteLength(bytes.size(), &source);
    auto producer = TMBTransportPacketDataProducer::dataProducerWithDataByteLength(bytes.size(), owned, false);
    std::vector<uint8_t> buffer(bytes.size());
    ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), buffer.size(), 0));
    for (std::size_t packet = 0; packet < 5; ++packet) {
        const bool isSourcePacket = packet != 1 && packet != 3;
        EXPECT_EQ(buffer[packet * 192], isSourcePacket ? uint8_t(bytes[packet * 192] & 0x3F) : bytes[packet * 192]) << "packet " << packet;
    }
    producer->releaseDataProducer();
}

TEST(TMBTransportPacketDataProducer, RefusesBadRequestsAndOffsetConstruction) {
    MemorySource source(streamBytes());
    auto owned = TMBSourceDataProducer::dataProducerWithDataByteLength(960, &source);
    auto producer = TMBTransportPacketDataProducer::dataProducerWithDataByteLength(960, owned, true);
    uint8_t buffer[8];
    // An empty request is refused, and so is one that runs past the end: 959 + 2 is one byte more
    // than 960.
    EXPECT_FALSE(producer->produceDataInBuffer(buffer, 0, 0));
    EXPECT_FALSE(producer->produceDataInBuffer(buffer, 2, 959));
    // The uint64_t type selects the overload that takes an offset instead of the encryption flag;
    // this producer does not allow it.
    EXPECT_EQ(failureMessage([&] { TMBTransportPacketDataProducer::dataProducerWithDataByteLength(960, owned, uint64_t(192)); }),
              "Initializer not allowed");
    EXPECT_EQ(failureMessage([&] { TMBTransportPacketDataProducer::dataProducerWithDataByteLength(960, TMBRef<TMBDataProducer>(), true); }),
              "Owned data producer must not be nil");
}
