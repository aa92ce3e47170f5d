/*
 * Checks which AACS files are made for a volume, how long they are, in which directory and group
 * they land, and which volumes are refused. The volume tests place their streams first and make
 * the files afterwards, since the sizes of hash tables and certificates follow from the segments
 * found on each layer. Lengths that depend on the inputs alone are read from filesWithCounts with
 * empty counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TMBVirtualUDFFileSegment.h"
#include "TMJAacsFiles.h"
#include "TMJAacsTestVolume.h"
#include "TMJPromiserCPSUnitKeyBD.h"
#include "TMJStrings.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps both flags on and moves the layer count to the end, where the struct expects it.
TMJAacsInputs inputs(uint32_t titles, uint32_t layers, std::string isan = "", std::string uri = "") {
    return {titles, true, true, std::move(isan), std::move(uri), layers};
}

// Index 7 is the last of the eight files of a single layer. Empty counts will do, because the
// manifest follows from the inputs and not from the streams.
std::string manifestLength(const TMJAacsInputs& in) {
    return std::to_string(TMJAacsFiles::filesWithCounts(TMJAacsCounts(), in).at(7).byteLength);
}

}  // namespace

TEST(TMJAacsFiles, SingleLayerMakesTheTableWithoutLayer1Files) {
    AacsTestVolume v(1);
    v.place(v.stream("00001.m2ts", 50));
    // A hash unit has 96 sectors, so these 289 sectors need four units, and the 50 sectors above
    // need one.
    v.place(v.stream("00002.m2ts", 3 * AacsTestVolume::hashUnit + 1));
    std::string errorText;
    const TMJAacsInputs in = inputs(3, 1);
    ASSERT_TRUE(v.make(in, &errorText)) << errorText;
    // Two entries; 1 + 4 hash units (a partial unit counts).
    const std::vector<std::string> expected = {
        "ContentRevocation.lst=1048576", "MKB_RO.inf=1048576", "MKB_RW.inf=1048576",
        "Content000.cer=" + std::to_string(128 + 8 * 2), "ContentHash000.tbl=" + std::to_string(12 * 2 + 8 * 5),
        "Unit_Key_RO.inf=65536", "CPSUnit00001.cci=2048", "mcmf.xml=" + manifestLength(in)};
    // The certificate comes to 144 bytes, with 8 for each entry. The hash table comes to 24 + 40 =
    // 64 bytes, with 12 for each entry and 8 for each hash unit.
    EXPECT_THAT(v.files("/AACS"), ElementsAreArray(expected));
    EXPECT_THAT(v.files("/AACS/DUPLICATE"), ElementsAreArray(expected));
    // Over the groups each of the eight names occurs once plain and once with a tilde. Three tilde
    // names stand right behind their plain ones, and the other five go to AACS.1. AACS.2 stays
    // empty with one layer.
    EXPECT_THAT(v.group("/AACS.0"),
                ElementsAre("ContentRevocation.lst", "MKB_RO.inf", "MKB_RW.inf", "Content000.cer", "~Content000.cer",
                            "ContentHash000.tbl", "~ContentHash000.tbl", "Unit_Key_RO.inf", "~Unit_Key_RO.inf",
                            "CPSUnit00001.cci", "mcmf.xml"));
    EXPECT_THAT(v.group("/AACS.1"), ElementsAre("~ContentRevocation.lst", "~MKB_RO.inf", "~MKB_RW.inf",
                                                "~CPSUnit00001.cci", "~mcmf.xml"));
    EXPECT_THAT(v.group("/AACS.2"), ::testing::IsEmpty());
    // The placeholders have no promiser, and the volume arranges with them.
    auto certificate = v.volume->childForDirectoryPath("/AACS", "Content000.cer");
    EXPECT_FALSE(certificate->asPromiseFile()->promiser());
    // The granularity equals one hash unit of 96 sectors.
    v.volume->setStreamGranularity(96);
    v.volume->rearrangeVolumeNodes();
    EXPECT_FALSE(v.volume->hasDisasterError());
}

TEST(TMJAacsFiles, DualLayerCountsEachSegmentOnItsLayer) {
    AacsTestVolume v(2);
    v.place(v.stream("00001.m2ts", 200));
    auto split = v.stream("00003.m2ts", 300);
    // The cut falls after 192 of 300 sectors, on the border of a hash unit. The remaining 108
    // sectors are one full unit and a partial one.
    auto behind = split->addFileSegmentAtRelativeSectorOffset(2 * AacsTestVolume::hashUnit);
    // The order of placement decides the layer: what is placed before the break lies on layer 0,
    // and the rest on layer 1.
    v.place(split->objectInFileSegmentsAtIndex(0));
    v.placeLayerBreak();
    v.place(behind);
    v.place(v.stream("00002.m2ts", 2 * AacsTestVolume::hashUnit));
    std::string errorText;
    ASSERT_TRUE(v.make(inputs(1, 2), &errorText)) << errorText;
    // Layer 0: 00001 (3 units) and the head of 00003 (2 units); layer 1: the rest of 00003 (2 units)
    // and 00002 (2 units).
    EXPECT_THAT(v.files("/AACS"), ::testing::IsSupersetOf({"Content000.cer=144", "ContentHash000.tbl=64",
                                                           "Content001.cer=144", "ContentHash001.tbl=56"}));
    // The eight files of a single layer, plus a certificate and a hash table for layer 1.
    EXPECT_EQ(v.files("/AACS").size(), 10u);
    EXPECT_THAT(v.group("/AACS.2"), ElementsAre("Content001.cer", "ContentHash001.tbl"));
    EXPECT_THAT(v.group("/AACS.1"), ElementsAre("~ContentRevocation.lst", "~MKB_RO.inf", "~MKB_RW.inf",
                                                "~CPSUnit00001.cci", "~mcmf.xml", "~Content001.cer", "~ContentHash001.tbl"));
}

TEST(TMJAacsFiles, UnitKeyFileLength) {
    struct Case { uint32_t titles; uint64_t d; uint64_t length; };
    // The starts fit 26 + 4 * titles, rounded up to a multiple of 16: 3 titles give 38 and so 48,
    // and 16375 give 65526 and so 65536. The file grows in steps of 65536, and as the block needs
    // room behind its start, the last case takes a second step.
    for (const Case& c : {Case{0, 32, 65536}, Case{3, 48, 65536}, Case{1000, 4032, 65536}, Case{16375, 65536, 131072}}) {
        const auto files = TMJAacsFiles::filesWithCounts(TMJAacsCounts(), inputs(c.titles, 1));
        EXPECT_EQ(files.at(5).fileName, "Unit_Key_RO.inf");
        EXPECT_EQ(files.at(5).byteLength, c.length) << c.titles;
        EXPECT_EQ(TMJPromiserCPSUnitKeyBD::unitKeyBlockStart(c.titles), c.d) << c.titles;
    }
}

TEST(TMJAacsFiles, RefusesWhatItCannotMake) {
    struct Case {
        const char* what;
        bool withDuplicate;
        std::vector<std::string> groups;
        const char* streamName;
        uint32_t streamSectors;
        std::string expected;
    };
    // The expected texts are formatted from the program's own table, so the test checks which
    // message and which name come out, not the wording.
    const auto& strings = TMJStrings::table();
    // Each case has one fault. The streams fill one whole hash unit, so their size is no reason to
    // refuse. AACS.1 is needed even with one layer, because duplicates go there.
    const std::vector<Case> cases = {
        {"no DUPLICATE", false, {"AACS.0", "AACS.2", "AACS.1"}, "00001.m2ts", 96,
         strings.format(TMJMessage::aacsDirectoryMissing, "/AACS/DUPLICATE")},
        {"no last group", true, {"AACS.0", "AACS.2"}, "00001.m2ts", 96,
         strings.format(TMJMessage::aacsGroupMissing, "/AACS.1")},
        {"stream without clip number", true, {"AACS.0", "AACS.2", "AACS.1"}, "menu.m2ts", 96,
         strings.format(TMJMessage::aacsStreamNotClip, "menu.m2ts")},
    };
    for (const Case& c : cases) {
        AacsTestVolume v(1, c.withDuplicate, c.groups);
        v.place(v.stream(c.streamName, c.streamSectors));
        std::string errorText;
        EXPECT_FALSE(v.make(inputs(1, 1), &errorText)) << c.what;
        EXPECT_EQ(errorText, c.expected) << c.what;
    }
}

TEST(TMJAacsFiles, SegmentWithoutHashUnitOfItsOwnIsNamed) {
    AacsTestVolume v(1);
    // The two cuts below leave a middle piece that lies wholly inside the first hash unit. The
    // first piece begins that unit and the last one reaches into later units, but the middle one
    // begins none.
    auto file = v.stream("00004.m2ts", 200);
    auto second = file->addFileSegmentAtRelativeSectorOffset(10);
    auto third = file->addFileSegmentAtRelativeSectorOffset(20);
    for (std::size_t i = 0; i < file->countOfFileSegments(); ++i) v.place(file->objectInFileSegmentsAtIndex(i));
    std::string errorText;
    EXPECT_FALSE(v.make(inputs(1, 1), &errorText));
    // Segments are counted from 1 in the message, so 2 is the middle piece.
    EXPECT_EQ(errorText, TMJStrings::table().format(TMJMessage::aacsSegmentWithoutHashUnit, 2u, "00004.m2ts"));
}
