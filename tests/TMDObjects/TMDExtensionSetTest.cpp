/*
 * Checks the byte layout and limits of extension blocks, the conversion between file numbers and
 * names, and the guard on mutation counts. The extension tests build a set, write it with
 * asData(), then read the bytes back whole or after patching single fields. The file number tests
 * need no root, as they call static functions only.
 */
#include <gtest/gtest.h>

#include "TMBFailure.h"
#include "TMDContent.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDExtensionSet.h"
#include "TMDMutationObject.h"

namespace {
class TMDExtensionSetTest : public TMDDiscFileTest {
protected:
    // Entry i gets i % 5 data bytes of value i, so lengths 0 to 4 cover each amount of padding to
    // a multiple of 4. The first id equals the index, and the second is the same throughout.
    TMBRef<TMDExtensionSet> setWithEntries(std::size_t count) {
        TMBRef<TMDExtensionSet> set = TMDExtensionSet::extensionSetWithRootObject(root.get());
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<uint8_t> data(i % 5, static_cast<uint8_t>(i));
            set->insertObjectInExtensionsAtIndex(TMDExtension::extensionWithId1(static_cast<uint32_t>(i), 0x1000, data, root.get()), i);
        }
        return set;
    }
};
}  // namespace

TEST_F(TMDExtensionSetTest, BlockLayoutPaddingAndRoundTrip) {
    auto block = setWithEntries(3)->asData();
    ASSERT_TRUE(block);
    // Header 12 + 3 entries; data of 0, 1 and 2 bytes, each padded to 4.
    ASSERT_EQ(block->size(), 12u + 36u + 0u + 4u + 4u);
    // The length field does not count its own 4 bytes: a block of 56 bytes stores 52.
    EXPECT_EQ(bigEndian(*block, 0, 4), block->size() - 4);
    // Data begins after the header and three 12-byte entries, 12 + 36 = 48. Entry 0 has no data,
    // so entry 1 starts there too, and its single padded byte moves entry 2 to 52.
    EXPECT_EQ(bigEndian(*block, 4, 4), 48u);
    EXPECT_EQ((*block)[11], 3);
    EXPECT_EQ(bigEndian(*block, 12 + 12 + 4, 4), 48u);  // entry 1 data start
    EXPECT_EQ(bigEndian(*block, 12 + 24 + 4, 4), 52u);  // entry 2 data start
    TMBRef<TMDExtensionSet> reread = TMDExtensionSet::extensionSetWithBytes(*block, root.get());
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->countOfExtensions(), 3u);
    EXPECT_EQ(reread->objectInExtensionsAtIndex(2)->extensionData(), TMBValue::Bytes(2, 2));
    EXPECT_EQ(reread->objectInExtensionsAtIndex(2)->id2(), 0x1000u);
    EXPECT_EQ(*reread->asData(), *block);
    // An empty set writes no bytes at all, not even a length field.
    EXPECT_TRUE(TMDExtensionSet::extensionSetWithRootObject(root.get())->asData()->empty());
}

// The entry count is stored in one byte, so 255 is the most a block can describe. Both ways of
// writing must refuse 256 rather than store a wrapped count of 0.
TEST_F(TMDExtensionSetTest, MoreThan255EntriesRefuseToWrite) {
    EXPECT_TRUE(setWithEntries(255)->asData());
    EXPECT_FALSE(setWithEntries(256)->asData());
    TMBByteWriter file;
    file.zeros(16);
    EXPECT_FALSE(TMDExtensionSet::appendToFileData(setWithEntries(256), file, 12));
}

TEST_F(TMDExtensionSetTest, EntriesOutsideTheBlockAreRefused) {
    std::vector<uint8_t> block = *setWithEntries(2)->asData();
    std::vector<uint8_t> badCount = block;
    // Nine entries would need 12 + 108 = 120 bytes, but this block has 40.
    badCount[11] = 9;
    EXPECT_FALSE(TMDExtensionSet::extensionSetWithBytes(badCount, root.get()));
    std::vector<uint8_t> badStart = block;
    // Changes the low byte of entry 1's data start from 36 to 240, past the end of the 40-byte
    // block. The error has to name that entry.
    badStart[12 + 12 + 7] = 0xF0;
    TMBErrorRef error;
    EXPECT_FALSE(TMDExtensionSet::extensionSetWithBytes(badStart, root.get(), &error));
    EXPECT_NE(error->localizedDescription().find("entry 1"), std::string::npos);
    // Two bytes cannot hold the length field, whereas a length of zero on its own is a valid empty
    // set.
    EXPECT_FALSE(TMDExtensionSet::extensionSetWithBytes(std::vector<uint8_t>{0, 0}, root.get()));
    EXPECT_EQ(TMDExtensionSet::extensionSetWithBytes(std::vector<uint8_t>{0, 0, 0, 0}, root.get())->countOfExtensions(), 0u);
}

TEST(TMDContentFileNumbers, NamesAndNumbers) {
    EXPECT_EQ(TMDContent::fileNameWithFileNumber(99999, "m2ts"), "99999.m2ts");
    EXPECT_EQ(TMDContent::fileNameWithFileNumber(7, "mpls"), "00007.mpls");
    EXPECT_THROW(TMDContent::fileNameWithFileNumber(100000, "m2ts"), TMBInternalInconsistency);
    // The boxed form accepts a number only; text that looks like one throws.
    EXPECT_THROW(TMDContent::fileNameWithFileNumberNumber(TMBValue("1"), "m2ts"), TMBInternalInconsistency);
    EXPECT_EQ(TMDContent::fileNameWithFileNumberNumber(TMBValue(12u), "clpi"), "00012.clpi");
    // A name needs exactly five digits and then a dot. The extension is what follows that first
    // dot, with its case kept, so 00001.mpls.bak gives "mpls.bak"; a slash in it is refused.
    struct Case {
        const char* name;
        uint32_t number;
        const char* extension;
    } cases[] = {{"00001.mpls", 1, "mpls"}, {"00001.MPLS", 1, "MPLS"}, {"12345", TMBNotFound32, ""},
                 {"1.mpls", TMBNotFound32, ""}, {"00001.mpls.bak", 1, "mpls.bak"}, {"123456.mpls", TMBNotFound32, ""},
                 {"0000a.mpls", TMBNotFound32, ""}, {"00001-mpls", TMBNotFound32, ""}, {"00001.a/b", TMBNotFound32, ""},
                 {"", TMBNotFound32, ""}};
    for (const Case& c : cases) {
        std::string extension = "unchanged";
        EXPECT_EQ(TMDContent::fileNumberFromFileName(c.name, &extension), c.number) << c.name;
        // The extension is compared only for names that parse, so its content after a refusal is
        // left open.
        if (c.number != TMBNotFound32) { EXPECT_EQ(extension, c.extension) << c.name; }
    }
    // Five digits without a terminating zero, which is why the string below is built from a range.
    // Here a number that is too large returns false, while the name functions throw.
    uint8_t bytes[5];
    EXPECT_TRUE(TMDContent::get5FileNameBytes(bytes, 42));
    EXPECT_EQ(std::string(bytes, bytes + 5), "00042");
    EXPECT_EQ(TMDContent::fileNumberFrom5FileNameBytes(bytes), 42u);
    EXPECT_FALSE(TMDContent::get5FileNameBytes(bytes, 100000));
    // A space between the digits is refused, not skipped or read as zero.
    const uint8_t notDigits[5] = {'0', '0', ' ', '4', '2'};
    EXPECT_EQ(TMDContent::fileNumberFrom5FileNameBytes(notDigits), TMBNotFound32);
}

// A count can be set on a mutable object; on a fixed one the setter throws instead of ignoring the
// call.
TEST_F(TMDExtensionSetTest, MutationObjectsCountOnlyWhenMutable) {
    TMBRef<TMDMutationObject> mutableObject = TMDMutationObject::mutationObjectWithMutability(true, root.get());
    mutableObject->setMutationCount(5);
    EXPECT_EQ(mutableObject->mutationCount(), 5u);
    TMBRef<TMDMutationObject> fixed = TMDMutationObject::mutationObjectWithMutability(false, root.get());
    EXPECT_FALSE(fixed->objectIsMutable());
    EXPECT_THROW(fixed->setMutationCount(1), TMBInternalInconsistency);
}
