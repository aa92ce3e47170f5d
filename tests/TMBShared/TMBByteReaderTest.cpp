#include <gtest/gtest.h>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"

TEST(TMBByteReader, ReadsBothEndiansAndFailsStickyPastTheEnd) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    TMBByteReader r(data, sizeof data);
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
    TMBByteReader r(data, sizeof data);
    TMBByteReader sub = r.subReader(r.u32be());
    EXPECT_EQ(sub.u16be(), 0xAABB);
    EXPECT_EQ(r.u8(), 0xCC);
    TMBByteReader bad(data, sizeof data);
    EXPECT_TRUE(bad.bytes(SIZE_MAX).empty());
    EXPECT_FALSE(bad.ok());
    TMBByteReader seek(data, sizeof data);
    EXPECT_FALSE(seek.seek(8));
}

TEST(TMBByteWriter, WritesAndPatchesFields) {
    TMBByteWriter w;
    w.u32be(0);
    w.u16le(0x0102);
    w.u24be(0x030405);
    w.align(4);
    w.patchU32be(0, static_cast<uint32_t>(w.size()));
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0, 0, 0, 12, 2, 1, 3, 4, 5, 0, 0, 0}));
}
