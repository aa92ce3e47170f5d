/*
 * Pins the byte reader and writer by running them over short arrays whose results can be worked
 * out by hand. A reader moves forward through fixed data, and its first failure sticks: later
 * reads give zero and the offset of that failure is kept. A writer appends fields and goes back to
 * fill in lengths, through patches or through length blocks that write their field on closing.
 * Both take a default byte order, which the calls with an explicit suffix override.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"

// Two 16-bit reads leave one byte, so the third cannot be met: it gives 0, and the leftover 0x9A
// is no longer offered either.
TEST(TMBByteReader, ReadsBothEndiansAndFailsStickyPastTheEnd) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    TMBByteReader r(data);
    EXPECT_EQ(r.u16be(), 0x1234);
    EXPECT_EQ(r.u16le(), 0x7856);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u16be(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(TMBByteReader, SubReaderAndHugeCountsStayInBounds) {
    const uint8_t data[] = {0, 0, 0, 2, 0xAA, 0xBB, 0xCC};
    TMBByteReader r(data);
    // The prefix 2 is read first, so the sub-reader covers AA BB, and the parent goes on behind
    // that range at CC.
    TMBByteReader sub = r.subReader(r.u32be());
    EXPECT_EQ(sub.u16be(), 0xAABB);
    EXPECT_EQ(r.u8(), 0xCC);
    TMBByteReader bad(data);
    EXPECT_TRUE(bad.bytes(SIZE_MAX).empty());
    EXPECT_FALSE(bad.ok());
    TMBByteReader seek(data);
    EXPECT_FALSE(seek.seek(8));
}

TEST(TMBByteWriter, WritesAndPatchesFields) {
    TMBByteWriter w;
    w.u32be(0);
    w.u16le(0x0102);
    w.u24be(0x030405);
    w.align(4);
    // 4 + 2 + 3 bytes make 9, which align(4) pads to 12; patching before the padding would store
    // 9.
    w.patchU32be(0, static_cast<uint32_t>(w.size()));
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0, 0, 0, 12, 2, 1, 3, 4, 5, 0, 0, 0}));
}

TEST(TMBByteReader, ByteOrderIsAParameter) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    TMBByteReader big(data);
    TMBByteReader little(data, TMBByteOrder::LittleEndian);
    EXPECT_EQ(big.u32(), 0x01020304u);
    EXPECT_EQ(little.u32(), 0x04030201u);
    EXPECT_EQ(big.u24(), 0x050607u);
    EXPECT_EQ(little.u16(), 0x0605u);
    EXPECT_EQ(little.u16be(), 0x0708u);  // an explicit order wins
    TMBByteReader sub = little.subReader(1);
    EXPECT_EQ(sub.byteOrder(), TMBByteOrder::LittleEndian);
    EXPECT_EQ(sub.u8(), 0x09);
}

// Offsets stay relative to the outermost array: the sub-reader starts at 4, so a failed u32 after
// a u16 reports 4 + 2 = 6, and failAt(3) reports 4 + 3 = 7.
TEST(TMBByteReader, KeepsTheOffsetOfTheFirstFailureCountedFromTheOutermostData) {
    const uint8_t data[] = {0, 0, 0, 4, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const struct {
        const char* name;
        std::function<void(TMBByteReader&)> read;
        std::optional<std::size_t> offset;
    } cases[] = {
        {"everything read", [](TMBByteReader& r) { r.bytes(10); }, std::nullopt},
        {"read past the end", [](TMBByteReader& r) { r.skip(8); r.u32(); }, 8},
        {"seek past the end", [](TMBByteReader& r) { r.seek(11); }, 11},
        {"later failures keep the first", [](TMBByteReader& r) { r.skip(9); r.u16(); r.seek(0); r.u64(); }, 9},
        {"in a sub-reader", [](TMBByteReader& r) { TMBByteReader sub = r.subReader(r.u32()); sub.u16(); sub.u32(); }, 6},
        {"refused by the parser", [](TMBByteReader& r) { TMBByteReader sub = r.subReader(r.u32()); sub.failAt(3); }, 7},
        {"sub-reader longer than the data", [](TMBByteReader& r) { r.skip(4); r.subReader(7); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMBByteReader r(data);
        c.read(r);
        EXPECT_EQ(r.failureOffset(), c.offset);
    }
}

TEST(TMBByteWriter, ByteOrderIsAParameter) {
    TMBByteWriter big;
    TMBByteWriter little(TMBByteOrder::LittleEndian);
    for (TMBByteWriter* w : {&big, &little}) {
        w->u16(0x0102);
        w->u32(0x03040506);
        w->patch16(0, 0x0A0B);
    }
    EXPECT_EQ(big.bytes(), (std::vector<uint8_t>{0x0A, 0x0B, 3, 4, 5, 6}));
    EXPECT_EQ(little.bytes(), (std::vector<uint8_t>{0x0B, 0x0A, 6, 5, 4, 3}));
}

TEST(TMBByteWriter, LengthBlocksFillInTheBytesWrittenAfterTheirField) {
    TMBByteWriter w;
    {
        // Leaving the scope closes a block, inner ones first. The outer length excludes its own
        // field: 1 byte, then 2 + 3 for the inner block and 2 for the empty one, giving 8.
        auto outer = w.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
        w.u8(0xEE);
        {
            auto inner = w.lengthBlock(TMBByteWriter::LengthWidth::Bits16);
            w.zeros(3);
        }
        auto empty = w.lengthBlock(TMBByteWriter::LengthWidth::Bits16);
        EXPECT_TRUE(empty.close());
    }
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0, 0, 0, 8, 0xEE, 0, 3, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(w.ok());

    TMBByteWriter little(TMBByteOrder::LittleEndian);
    {
        auto block = little.lengthBlock(TMBByteWriter::LengthWidth::Bits16);
        little.u8(1);
    }
    EXPECT_EQ(little.bytes(), (std::vector<uint8_t>{1, 0, 1}));
}

TEST(TMBByteWriter, ALengthTooLargeForItsFieldFailsTheWriter) {
    TMBByteWriter w;
    auto block = w.lengthBlock(TMBByteWriter::LengthWidth::Bits16);
    // 0x10000 is one more than 16 bits can hold.
    w.zeros(0x10000);
    EXPECT_FALSE(block.close());
    EXPECT_FALSE(w.ok());
    TMBByteWriter patched;
    patched.u16(0);
    patched.patch16(0, 0x10000);
    EXPECT_FALSE(patched.ok());
}
