/*
 * Checks the bytes that the promisers produce for the AACS files, and that a file on the volume
 * serves them once its promiser is set. Headers are compared with hex strings split at their
 * fields, and what follows them has to be zero. Hash tables and certificates are built from counts
 * taken from a volume with its streams placed and arranged, while the other promisers work from a
 * title count, a file type or the ISAN and URI.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMJAacsFiles.h"
#include "TMJAacsTestVolume.h"
#include "TMJPromiserCPSUnitBD.h"
#include "TMJPromiserCPSUnitKeyBD.h"
#include "TMJPromiserContentCertificateBD.h"
#include "TMJPromiserContentHashBD.h"
#include "TMJPromiserManagedCopyBD.h"
#include "TMJPromiserZeroAACS.h"
#include "TestFailures.h"

namespace {

using Bytes = TMBValue::Bytes;

// The bytes a promiser's data holds at an offset.
Bytes slice(const TMJPromiserAACS& promiser, std::size_t offset, std::size_t length) {
    // The range has to lie inside the data, so the tests assert the size before they call this.
    const auto data = promiser.fileData();
    return Bytes(data->begin() + static_cast<std::ptrdiff_t>(offset), data->begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Whether every byte of [offset, end) is zero.
bool zerosFrom(const Bytes& data, std::size_t offset, std::size_t end) {
    // The end is exclusive, and an empty range counts as zero.
    for (std::size_t i = offset; i < end; ++i)
        if (data[i] != 0) return false;
    return true;
}

Bytes hex(const std::string& text) {
    Bytes bytes;
    // Takes two digits at a time, so 003E gives the bytes 0x00 and 0x3E. A single digit left at
    // the end is dropped, and stoul throws when a pair does not start with a number.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A dual-layer volume: 00001 (200 sectors) and the first 192 sectors of 00003 on layer 0, the other
// 108 sectors of 00003 and 00002 (192 sectors) on layer 1.
struct SplitVolume : AacsTestVolume {
    // What is placed before the break goes to layer 0. The arrangement comes last, so that the
    // counts are taken from a volume whose segments have their places.
    SplitVolume() : AacsTestVolume(2) {
        place(stream("00001.m2ts", 200));
        auto split = stream("00003.m2ts", 300);
        auto behind = split->addFileSegmentAtRelativeSectorOffset(2 * hashUnit);
        place(split->objectInFileSegmentsAtIndex(0));
        placeLayerBreak();
        place(behind);
        place(stream("00002.m2ts", 2 * hashUnit));
        volume->rearrangeVolumeNodes();
    }
    TMJAacsCounts counts() {
        std::string errorText;
        auto counts = TMJAacsCounts::countsForVolume(*volume, 2, &errorText);
        // If there are no counts, the reason is recorded here and the test goes on with empty
        // ones.
        EXPECT_TRUE(counts) << errorText;
        return counts ? *counts : TMJAacsCounts();
    }
};

}  // namespace

TEST(TMJAacsPromisers, UnitKeyFileOfThreeTitles) {
    AacsTestVolume v(1);
    auto promiser = TMJPromiserCPSUnitKeyBD::promiserWithTitleCount(3, true, false, *v.volume);
    const auto data = promiser->fileData();
    ASSERT_EQ(data->size(), 65536u);
    EXPECT_EQ(promiser->fileType(), "CPSUnitKeyFile");
    // The first four bytes of the file hold 0x30, which is 48, the start of the key block. The
    // promiser's offset lies 16 bytes behind that start.
    EXPECT_EQ(promiser->offset(), 48u + 16);
    // A head of 16 bytes, ten bytes that end in the title count 3, and four bytes for each title
    // make 16 + 10 + 12 = 38. Ten zeros fill this up to 48, where the block opens with 0001.
    EXPECT_EQ(slice(*promiser, 0, 50), hex("00000030" "000000000000000000000000" "0101" "0000" "0001" "0000" "0003"
                                           "00000001" "00000001" "00000001" "00000000000000000000" "0001"));
    EXPECT_TRUE(zerosFrom(*data, 50, data->size()));
}

TEST(TMJAacsPromisers, UsageFile) {
    AacsTestVolume v(1);
    // The two bytes of this title count differ, so a swapped byte order would show. The count
    // closes the 26 bytes compared below.
    auto promiser = TMJPromiserCPSUnitBD::promiserWithTitleCount(0x0102, *v.volume);
    const auto data = promiser->fileData();
    ASSERT_EQ(data->size(), 2048u);
    EXPECT_EQ(slice(*promiser, 0, 26), hex("0001" "0000000000000000000000000000" "0101" "0100" "0084" "07" "10" "0102"));
    EXPECT_TRUE(zerosFrom(*data, 26, data->size()));
}

TEST(TMJAacsPromisers, ZeroFile) {
    AacsTestVolume v(1);
    auto promiser = TMJPromiserZeroAACS::promiserWithFileType("MKB_RO", *v.volume);
    EXPECT_EQ(promiser->fileType(), "MKB_RO");
    // This is also the length that MKB_RO.inf gets on the volume, so promiser and placeholder
    // agree.
    EXPECT_EQ(promiser->fileData()->size(), 1048576u);
    EXPECT_TRUE(zerosFrom(*promiser->fileData(), 0, 1048576));
}

TEST(TMJAacsPromisers, ContentIdFromVolumeIsan) {
    struct Case { const char* isan; const char* contentId; };
    // Behind 0x80000000 come 16 digits from the first four groups and 8 from the next two, without
    // hyphens and letters between them. Digits count when their closing letter is there: without
    // the O the first 16 become zeros, and without the final Y the group pair 1122-3344 becomes
    // zeros while the first 16 stay.
    for (const Case& c : {Case{"0000-0000-9E59-0000-O-0000-0001-Q", "0x80000000" "000000009E590000" "00000001"},
                          Case{"", "0x80000000" "0000000000000000" "00000000"},
                          Case{"0000-0000-9E59-0000", "0x80000000" "0000000000000000" "00000000"},
                          Case{"0000-0000-9E59-0000-O", "0x80000000" "000000009E590000" "00000000"},
                          Case{"1234-5678-9ABC-DEF0-X-1122-3344", "0x80000000" "123456789ABCDEF0" "00000000"},
                          Case{"1234-5678-9ABC-DEF0-X-1122-3344-Y", "0x80000000" "123456789ABCDEF0" "11223344"}})
        EXPECT_EQ(TMJPromiserManagedCopyBD::contentIdWithVolumeISAN(c.isan), c.contentId) << c.isan;
}

TEST(TMJAacsPromisers, ManagedCopyManifest) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string root = "<mcmfManifest xmlns=\"http://www.aacsla.com/2006/02/mcmf\" contentID=\"0x80000000000000009E59000000000001\"";
    const std::string isan = "0000-0000-9E59-0000-O-0000-0001-Q";
    // Without a URI the root element closes itself. With one it holds a URI list and an MCUALL
    // element, and the ampersand is escaped as XML requires.
    EXPECT_EQ(text(TMJPromiserManagedCopyBD::fileDataWithVolumeISAN(isan, "")), declaration + root + " />\n");
    EXPECT_EQ(text(TMJPromiserManagedCopyBD::fileDataWithVolumeISAN(isan, "https://mc.example.com/a?b&c")),
              declaration + root + ">\n"
              "  <URIList>\n    <URI>https://mc.example.com/a?b&amp;c</URI>\n  </URIList>\n"
              "  <MCUALL>\n    <DirectoryName>\"BDMV\"</DirectoryName>\n  </MCUALL>\n"
              "</mcmfManifest>\n");
    // A byte that is no UTF-8 is replaced.
    EXPECT_THAT(text(TMJPromiserManagedCopyBD::fileDataWithVolumeISAN(isan, "http://x/\xFF" "y")),
                ::testing::HasSubstr("<URI>http://x/\xEF\xBF\xBDy</URI>"));
    AacsTestVolume v(1);
    // The promiser has to serve exactly what the static function builds from the same ISAN and
    // URI.
    auto promiser = TMJPromiserManagedCopyBD::promiserWithVolumeISAN(isan, "", *v.volume);
    EXPECT_EQ(*promiser->fileData(), TMJPromiserManagedCopyBD::fileDataWithVolumeISAN(isan, ""));
    EXPECT_EQ(promiser->offset(), 0u);
}

TEST(TMJAacsPromisers, ContentHashTablesOfASplitStream) {
    SplitVolume v;
    const TMJAacsCounts counts = v.counts();
    struct Case { uint32_t layer; std::string entries; uint32_t hashUnits; };
    // An entry is three 32-bit numbers: the first hash unit in this table, the clip number, and
    // the unit of the clip at which the segment starts. On layer 0 clip 1 takes units 0 to 2, so
    // clip 3 starts at 3. On layer 1 clip 3 comes first and starts at its own unit 2, because two
    // of its units lie on layer 0.
    for (const Case& c : {Case{0, "00000000" "00000001" "00000000" "00000003" "00000003" "00000000", 5},
                          Case{1, "00000000" "00000003" "00000002" "00000002" "00000002" "00000000", 4}}) {
        auto promiser = TMJPromiserContentHashBD::promiserWithCounts(counts, c.layer, *v.volume);
        EXPECT_EQ(promiser->fileType(), "ContentHashTable");
        EXPECT_EQ(promiser->layerIndex(), c.layer);
        // Two entries of 12 bytes come first, and then 8 bytes for each hash unit.
        EXPECT_EQ(promiser->offset(), 24u);
        ASSERT_EQ(promiser->fileData()->size(), 24u + 8 * c.hashUnits) << c.layer;
        EXPECT_EQ(slice(*promiser, 0, 24), hex(c.entries)) << c.layer;
        EXPECT_TRUE(zerosFrom(*promiser->fileData(), 24, promiser->fileData()->size()));
    }
    // Two layers have the indexes 0 and 1, so 2 is the first one refused.
    EXPECT_FAILURE(TMJPromiserContentHashBD::promiserWithCounts(counts, 2, *v.volume), "Invalid layer index");
}

TEST(TMJAacsPromisers, ContentCertificates) {
    SplitVolume v;
    const TMJAacsCounts counts = v.counts();
    // Manifest and root certificate hold the same text and the usage file is empty, so two
    // well-known SHA-1 values cover all three files.
    auto manifest = v.dataFile("mcmf.xml", "abc");
    auto usage = v.dataFile("CPSUnit00001.cci", "");
    auto rootCertificate = v.dataFile("root.cer", "abc");
    const std::string sha1Abc = "a9993e364706816aba3e25717850c26c9cd0d89d";
    const std::string sha1Empty = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    struct Case { uint32_t layer; bool withRoot; std::string header; };
    // The 9 is the sum of hash units on both layers, 5 + 4. Then come the number of layers, the
    // index of this one, its own units and its two entries. 003E is 62, the bytes that follow up
    // to 88: 20 for the manifest digest, 20 for the root certificate, two for 0001 and 20 for the
    // usage file.
    for (const Case& c : {Case{0, false, "0000" "00000009" "02" "00" "00000005" "0002" "00000000000000000000" "003E" +
                                             sha1Abc + std::string(40, '0') + "0001" + sha1Empty},
                          Case{1, true, "0000" "00000009" "02" "01" "00000004" "0002" "00000000000000000000" "003E" +
                                            sha1Abc + sha1Abc + "0001" + sha1Empty}}) {
        // The root certificate may be left out by passing null, and its 20 digest bytes are then
        // zero.
        auto promiser = TMJPromiserContentCertificateBD::promiserWithCounts(
            counts, c.layer, *manifest, *usage, c.withRoot ? rootCertificate.get() : nullptr, *v.volume);
        ASSERT_TRUE(promiser);
        EXPECT_EQ(promiser->fileType(), "ContentCertificate");
        EXPECT_EQ(promiser->offset(), 88u);
        ASSERT_EQ(promiser->fileData()->size(), 128u + 8 * 2);
        EXPECT_EQ(slice(*promiser, 0, 88), hex(c.header)) << c.layer;
        EXPECT_TRUE(zerosFrom(*promiser->fileData(), 88, promiser->fileData()->size()));
    }
}

TEST(TMJAacsPromisers, PlaceholderServesThePromisedBytes) {
    AacsTestVolume v(1);
    v.place(v.stream("00001.m2ts", 50));
    std::string errorText;
    const TMJAacsInputs inputs{3, true, true, "", "", 1};
    ASSERT_TRUE(v.make(inputs, &errorText)) << errorText;
    auto file = v.volume->childForDirectoryPath("/AACS", "Unit_Key_RO.inf")->asPromiseFile();
    auto mirror = v.volume->childForDirectoryPath("/AACS/DUPLICATE", "Unit_Key_RO.inf")->asFile();
    // Before a promiser is set, the file already has its full length and reads as zeros.
    EXPECT_EQ(TMBVirtualUDFVolume::allDataFromVirtualFile(file), Bytes(65536, 0));
    // Title count and flags equal those in the inputs above, so the data has the length the
    // placeholder was made with.
    auto promiser = TMJPromiserCPSUnitKeyBD::promiserWithTitleCount(3, true, true, *v.volume);
    // The mirror is given no promiser of its own, yet it has to read the same bytes from here on.
    file->setPromiser(promiser);
    EXPECT_EQ(TMBVirtualUDFVolume::allDataFromVirtualFile(file), *promiser->fileData());
    EXPECT_EQ(TMBVirtualUDFVolume::allDataFromVirtualFile(mirror), *promiser->fileData());
}
