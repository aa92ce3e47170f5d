/*
 * Reads index files into title objects, writes them back and compares the bytes, both for disc
 * fixtures and for small files built in memory. The built files come from indexBytes, which puts
 * each field at a fixed offset; the refusal test damages bytes at those same offsets, so the two
 * must change together. Files made from scratch are edited through the object interface to check
 * title numbering, value limits and the extension data. All objects of a test hang on the
 * fixture's shared root.
 */
#include <gtest/gtest.h>

#include "TMBFailure.h"
#include "TMDContent.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDIndexFile.h"

namespace {
class TMDIndexFileTest : public TMDDiscFileTest {
protected:
    TMBRef<TMDIndexFile> read(const std::vector<uint8_t>& data, TMBErrorRef* error = nullptr) {
        return TMDIndexFile::indexFileWithData(data, root.get(), error);
    }
};

// An index with the given title entries (each 12 bytes) and app info bytes 1..34.
std::vector<uint8_t> indexBytes(const std::vector<std::vector<uint8_t>>& titles) {
    // The header and app info fill bytes 0 to 77. The indexes block follows: length at 78, first
    // play at 82, top menu at 94, title count at 106 and the titles from 108. Whatever is not set
    // stays zero, including the extension address at 12, where zero means no extension.
    std::vector<uint8_t> data(108 + 12 * titles.size(), 0);
    // Writes the most significant byte first, so 78 is stored as 0, 0, 0, 78.
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, 0x494E4458);
    put32(4, 0x30323030);
    // The indexes block starts where app info ends: 40, plus 4 for its length field, plus 34.
    put32(8, 78);
    put32(40, 34);
    for (int i = 0; i < 34; ++i) data[44 + i] = static_cast<uint8_t>(i + 1);
    // The length does not count its own four bytes: two fixed entries of 12 and the two-byte count
    // make 26, and two titles bring it to 50.
    put32(78, static_cast<uint32_t>(26 + 12 * titles.size()));
    // The top two bits of an entry's first byte hold the object type, the next two the search
    // type: 0x50 is type 1, search 1. Bytes 6 and 7 hold the movie object number, with 0xFFFF for
    // none.
    const std::vector<uint8_t> firstPlay = {0x40, 0, 0, 0, 0x00, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    const std::vector<uint8_t> topMenu = {0x50, 0, 0, 0, 0x40, 0, 0x00, 0x01, 0, 0, 0, 0};
    std::copy(firstPlay.begin(), firstPlay.end(), data.begin() + 82);
    std::copy(topMenu.begin(), topMenu.end(), data.begin() + 94);
    data[106] = static_cast<uint8_t>(titles.size() >> 8);
    data[107] = static_cast<uint8_t>(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) std::copy(titles[i].begin(), titles[i].end(), data.begin() + 108 + 12 * i);
    return data;
}

const std::vector<uint8_t> hdmvTitle0 = {0x60, 0, 0, 0, 0x40, 0, 0x00, 0x00, 0, 0, 0, 0};
// Object type 2, from 0x80. Here the bytes from 6 on hold the file number as five ASCII digits, so
// "00042" reads as 42.
const std::vector<uint8_t> bdjTitle42 = {0x80, 0, 0, 0, 0xC0, 0, '0', '0', '0', '4', '2', 0};
}  // namespace

// The three fixtures share one layout: the title uses movie object 0, the top menu 1 and first
// play 2.
TEST_F(TMDIndexFileTest, FixturesRewriteByteIdentically) {
    for (const char* disc : {"disc-simple", "disc-multi", "edge-blankpl"}) {
        const std::vector<uint8_t> original = readTestFile(std::string(disc) + "/BDMV/index.bdmv");
        TMBRef<TMDIndexFile> index = read(original);
        ASSERT_TRUE(index) << disc;
        EXPECT_EQ(index->countOfTitles(), 1u);
        EXPECT_EQ(index->objectInTitlesAtIndex(0)->movieObjectIndex(), 0u);
        EXPECT_EQ(index->firstPlayTitle()->movieObjectIndex(), 2u);
        EXPECT_EQ(index->topMenuTitle()->movieObjectIndex(), 1u);
        auto written = index->asFileData();
        ASSERT_TRUE(written);
        EXPECT_TRUE(TMDObject::compareData(original, *written)) << disc;
    }
}

TEST_F(TMDIndexFileTest, EntriesReadAndWriteBack) {
    const std::vector<uint8_t> original = indexBytes({hdmvTitle0, bdjTitle42});
    TMBRef<TMDIndexFile> index = read(original);
    ASSERT_TRUE(index);
    // All 34 app info bytes are kept, including the first two.
    EXPECT_EQ(index->appInfo(), TMBValue::Bytes(original.begin() + 44, original.begin() + 78));
    TMBRef<TMDTitle> firstPlay = index->firstPlayTitle();
    // The two fixed entries have numbers of their own, 0xFFFF for first play and 0 for the top
    // menu; ordinary titles count from 1.
    EXPECT_EQ(firstPlay->titleNumber(), 0xFFFFu);
    EXPECT_EQ(firstPlay->movieObjectIndex(), TMBNotFound32);
    EXPECT_FALSE(firstPlay->movieObject());
    TMBRef<TMDTitle> topMenu = index->topMenuTitle();
    EXPECT_EQ(topMenu->titleNumber(), 0u);
    EXPECT_TRUE(topMenu->isInteractive());
    EXPECT_EQ(topMenu->searchType(), 1u);
    TMBRef<TMDTitle> bdj = index->objectInTitlesAtIndex(1);
    EXPECT_TRUE(bdj->isBdj());
    EXPECT_TRUE(bdj->isInteractive());
    EXPECT_EQ(bdj->bdjFileNumber(), 42u);
    EXPECT_EQ(bdj->titleNumber(), 2u);
    // A title answers only for its own kind; asking for the other kind's number throws.
    EXPECT_THROW(bdj->movieObjectIndex(), TMBInternalInconsistency);
    EXPECT_THROW(index->objectInTitlesAtIndex(0)->bdjFileNumber(), TMBInternalInconsistency);
    // This title names movie object 0, but the test has loaded no movie objects, so the lookup
    // throws. First play names none and gives null instead.
    EXPECT_THROW(index->objectInTitlesAtIndex(0)->movieObject(), TMBInternalInconsistency);
    auto written = index->asFileData();
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, original);
}

TEST_F(TMDIndexFileTest, InvalidFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> valid = indexBytes({hdmvTitle0});
    // Each damage acts on a fresh copy of a 120-byte file with one title, whose entry starts at
    // 108. Setting byte 10 to 0x10 moves the indexes address to 4096 + 78, far past the end. In
    // the last case the extension starts at 120 with a length field of four bytes, and its 64
    // bytes would begin at 124, where the file ends.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"wrong type", [](auto& d) { d[0] = 'X'; }, "type indicator is \"XNDX\""},
        {"truncated header", [](auto& d) { d.resize(60); }, "too short"},
        {"indexes start past end", [](auto& d) { d[10] = 0x10; }, "indexes start address"},
        {"indexes block too short", [](auto& d) { d[81] = 25; }, "less than 26"},
        {"count past end", [](auto& d) { d[107] = 9; }, "title entries leave the file"},
        {"bad object type", [](auto& d) { d[108] = 0xC0; }, "invalid object type 3"},
        {"title without movie object", [](auto& d) { d[114] = 0xFF, d[115] = 0xFF; }, "names no movie object"},
        {"bd-j name not digits", [](auto& d) { std::copy(bdjTitle42.begin(), bdjTitle42.end(), d.begin() + 108), d[116] = 'x'; }, "five digits"},
        {"app info length", [](auto& d) { d[43] = 32; }, "instead of 34"},
        {"extension past end", [](auto& d) { d[14] = 0x10; }, "extension data start address"},
        {"extension length past end", [](auto& d) { d[15] = 120; d.resize(124, 0); d[123] = 0x40; }, "extension data block length"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = valid;
        c.damage(data);
        TMBErrorRef error;
        EXPECT_FALSE(read(data, &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        // Looks for a part of the message that fits only the intended reason, so a file refused
        // for some other fault does not pass.
        EXPECT_NE(error->localizedDescription().find(c.reason), std::string::npos) << c.name << ": " << error->localizedDescription();
    }
    // Reading keeps an unfamiliar version number, while the setter, tested further down, throws
    // for one it does not accept.
    std::vector<uint8_t> otherVersion = valid;
    otherVersion[6] = '9';
    TMBRef<TMDIndexFile> index = read(otherVersion);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->versionNumber(), 0x30323930u);
}

TEST_F(TMDIndexFileTest, NewFileEditsAndRenumbering) {
    TMBRef<TMDIndexFile> index = TMDIndexFile::indexFileWithRootObject(root.get());
    EXPECT_EQ(index->versionNumber(), TMDIndexFile::version0200);
    EXPECT_EQ(index->appInfo(), TMBValue::Bytes(34, 0));
    for (uint32_t i = 0; i < 3; ++i)
        index->insertObjectInTitlesAtIndex(TMDTitle::bdjTitleWithBdjFileNumber(i, false, 0, root.get()), i);
    // Inserting at the front gives the file numbers 9, 0, 1, 2 and must renumber the titles behind
    // it. Removing index 1 then leaves 9, 1, 2 with title numbers 1 to 3.
    index->insertObjectInTitlesAtIndex(TMDTitle::bdjTitleWithBdjFileNumber(9, false, 0, root.get()), 0);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(index->objectInTitlesAtIndex(i)->titleNumber(), i + 1);
    index->removeObjectFromTitlesAtIndex(1);
    EXPECT_EQ(index->objectInTitlesAtIndex(1)->bdjFileNumber(), 1u);
    EXPECT_EQ(index->objectInTitlesAtIndex(1)->titleNumber(), 2u);
    EXPECT_EQ(index->objectInTitlesAtIndex(2)->titleNumber(), 3u);

    index->setVersionNumber(TMDIndexFile::version0100);
    EXPECT_THROW(index->setVersionNumber(0x30333030), TMBInternalInconsistency);
    EXPECT_THROW(index->setAppInfo(TMBValue::Bytes(32, 0)), TMBInternalInconsistency);
    index->setAppInfo(TMBValue::Bytes(34, 7));
    // A title cannot be made by the general factory; it has to come from one that sets its kind.
    EXPECT_THROW(TMDTitle::createWithRootObject<TMDTitle>(root.get()), TMBInternalInconsistency);

    // An extension set with no entries is not written; one with entries goes after the padded file.
    index->setExtensionSet(TMDExtensionSet::extensionSetWithRootObject(root.get()));
    auto plain = index->asFileData();
    ASSERT_TRUE(plain);
    // Three titles of 12 bytes after the fixed 108 make 144, which is also where the extension
    // data starts once there is an entry to write.
    EXPECT_EQ(plain->size(), 108u + 36u);
    EXPECT_EQ(bigEndian(*plain, 12, 4), 0u);
    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
    index->extensionSet()->insertObjectInExtensionsAtIndex(TMDExtension::extensionWithId1(1, 2, payload, root.get()), 0);
    auto extended = index->asFileData();
    ASSERT_TRUE(extended);
    EXPECT_EQ(bigEndian(*extended, 12, 4), 144u);
    TMBRef<TMDIndexFile> reread = read(*extended);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->appInfo(), TMBValue::Bytes(34, 7));
    ASSERT_TRUE(reread->extensionSet());
    EXPECT_EQ(reread->extensionSet()->objectInExtensionsAtIndex(0)->extensionData(), payload);
    EXPECT_EQ(*reread->asFileData(), *extended);

    // A BD-J object number above 99999 cannot be written.
    index->objectInTitlesAtIndex(0)->setBdjFileNumber(100000);
    EXPECT_FALSE(index->asFileData());
}
