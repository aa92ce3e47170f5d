/*
 * Checks where a virtual UDF volume places its preamble, directory entries, file data, layer break
 * and postamble, and which errors it reports when a layout breaks a rule. The tests build a tree
 * through the Volume helper, call rearrangeVolumeNodes(), then read positions and
 * arrangementErrors() back, rearranging again after a setting changes. Errors are compared as
 * "type:text"; type 3 counts as a disaster and stops data production, while type 2 is reported
 * without being one. The last tests cover how the recording time comes from an environment
 * variable or from the clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "ScopedEnvironmentVariable.h"
#include "TMBDataProducer.h"
#include "TMBVirtualUDFDisplayLink.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFRecordingTime.h"
#include "TMBVirtualUDFStrings.h"
#include "TMBVirtualUDFTestRoot.h"

namespace {

// A one-layer volume under its own transaction root. The root is declared first, so it exists
// before the constructor body passes it to the volume and is released after the volume member.
struct Volume {
    TMBRef<TMBVirtualUDFTestRoot> root = TMBTransactionRootObject::createRoot<TMBVirtualUDFTestRoot>();
    TMBRef<TMBVirtualUDFVolume> volume;
    Volume() {
        volume = TMBVirtualUDFVolume::virtualVolumeUDF2(true, 32, root.get());
        root->setVolume(volume);
        volume->setLayerCount(1);
    }
    // Puts the file into the directory tree, under the root directory unless another is given, but
    // into no group. The sector count is widened before the multiplication because 2097152 sectors
    // of 2048 bytes already need more than 32 bits.
    TMBRef<TMBVirtualUDFPromiseFile> file(const std::string& name, uint32_t sectors, TMBVirtualUDFDirectory* directory = nullptr) {
        return TMBVirtualUDFPromiseFile::fileWithByteLength(uint64_t{sectors} * 2048, name,
                                                            directory ? directory : volume->rootDirectory().get());
    }
    // Appends the root directory as the last child of the root group, which gives the files below
    // it a place in the data order. Groups added before this call come first. A file reached
    // neither this way nor through a group of its own is reported as fileInNoGroup.
    void groupRootDirectory() {
        volume->rootGroup()->insertObjectInGroupChildrenAtIndex(volume->rootDirectory(), volume->rootGroup()->countOfGroupChildren());
    }
    // "type:reason" of every arrangement error.
    std::vector<std::string> errors() const {
        // The list belongs to the last arrangement, so rearrangeVolumeNodes() has to run before
        // this.
        std::vector<std::string> list;
        for (const TMBErrorRef& error : volume->arrangementErrors())
            list.push_back(std::to_string(error->objectForKey(TMBVirtualUDFVolume::errorTypeKey).uint64Value()) + ":" +
                           error->localizedDescription());
        return list;
    }
};

// Expected texts come from the string table, not from literals, so rewording a message does not
// break a test while a wrong key or argument still does.
std::string text(TMBVirtualUDFMessage::Key message) { return TMBVirtualUDFStrings::text(message); }
template <class... A>
std::string format(TMBVirtualUDFMessage::Key message, const A&... arguments) {
    return TMBVirtualUDFStrings::table().format(message, arguments...);
}

}  // namespace

TEST(TMBVirtualUDFArrangement, EmptyVolumeGeometry) {
    Volume v;
    v.volume->rearrangeVolumeNodes();
    auto P = v.volume->volumePreamble();
    auto Q = v.volume->volumePostamble();
    // Areas start on multiples of 32 sectors: partition at 288, directory area at 320, its end
    // rounded up to 352, file data at 384. The file set and its terminator take 320 and 321 and
    // the root entry 322, which leaves 323 for the root's identifiers.
    EXPECT_EQ(P->partitionDataSectorStart(), 288u);
    EXPECT_EQ(P->directoryDataSectorStart(), 320u);
    EXPECT_EQ(v.volume->rootDirectory()->sectorStart(), 323u);
    // An empty directory still holds the identifier of its parent: 38 fixed bytes and no name,
    // padded to a multiple of 4, make 40.
    EXPECT_EQ(v.volume->rootDirectory()->byteLength(), 40u);
    EXPECT_EQ(P->directoryDataSectorEnd(), 352u);
    EXPECT_EQ(P->sectorLength(), 384u);
    EXPECT_EQ(v.volume->fileSectorBase(), 384u);
    EXPECT_EQ(Q->sectorStart(), 384u);
    // The mirror's own entry sits at 384, so the copied directory area begins at the next
    // boundary, 416, and is 32 sectors long like the original. Another 32 sectors lead to 480; the
    // partition ends 2 sectors after that and the volume 256 after it.
    EXPECT_EQ(Q->directoryDataSectorStart(), 416u);
    EXPECT_EQ(Q->directoryDataSectorEnd(), 448u);
    EXPECT_EQ(Q->partitionDataSectorEnd(), 482u);
    EXPECT_EQ(v.volume->totalSectors(), 736u);
    EXPECT_EQ(Q->sectorLength(), 736u - 384u);
    EXPECT_THAT(v.errors(), ::testing::IsEmpty());
    ASSERT_EQ(v.volume->countOfVolumeNodes(), 3u);
    EXPECT_TRUE(v.volume->objectInVolumeNodesAtIndex(0)->asVolumePreamble());
    EXPECT_TRUE(v.volume->objectInVolumeNodesAtIndex(2)->asVolumeBreak());
}

TEST(TMBVirtualUDFArrangement, EntriesDataOrderLinksAndUnplacedFiles) {
    Volume v;
    auto bdmv = TMBVirtualUDFDirectory::directoryWithDirectoryName("BDMV", v.volume->rootDirectory().get());
    auto a = v.file("A", 3, bdmv.get());
    auto b = v.file("B", 5);
    auto stream = v.file("S.m2ts", 40, bdmv.get());
    stream->setIsTransportStream(true);
    auto lonely = v.file("LONELY", 1);
    auto first = TMBVirtualUDFGroup::groupWithGroupName("FIRST", v.volume->rootGroup().get());
    // Only the place of B's data changes here. Its entry still follows the directory tree, so
    // entry order and data order differ below.
    b->setGroupParent(first.get());
    v.groupRootDirectory();
    v.volume->rearrangeVolumeNodes();

    // Entries: root (323 + data), BDMV, then one sector per file in tree order.
    EXPECT_EQ(v.volume->rootDirectory()->sectorStart(), 323u);
    // sectorStart() of a directory or file is the sector behind its entry. BDMV's entry is at 324
    // and its identifiers at 325; B's entry follows at 326, hence 327.
    EXPECT_EQ(bdmv->sectorStart(), 325u);
    EXPECT_EQ(b->sectorStart(), 327u);
    EXPECT_EQ(lonely->sectorStart(), 328u);
    EXPECT_EQ(a->sectorStart(), 329u);
    EXPECT_EQ(stream->sectorStart(), 330u);
    // Data: B (group FIRST comes first in the root group), then the root directory's files in order.
    uint32_t base = v.volume->fileSectorBase();
    EXPECT_EQ(base, 384u);
    // B fills 384 to 388 and A 389 to 391. The stream skips ahead from 392 to the boundary at 416
    // and ends at 455, LONELY takes 456, and the cursor moves from 457 up to 480.
    EXPECT_EQ(b->objectInFileSegmentsAtIndex(0)->sectorStart(), base);
    EXPECT_EQ(a->objectInFileSegmentsAtIndex(0)->sectorStart(), base + 5);
    EXPECT_EQ(stream->objectInFileSegmentsAtIndex(0)->sectorStart(), 416u) << "stream data aligned";
    EXPECT_EQ(lonely->objectInFileSegmentsAtIndex(0)->sectorStart(), 456u);
    EXPECT_EQ(v.volume->volumePostamble()->sectorStart(), 480u) << "the cursor is aligned before layer 1";
    // B is reached again through the root directory: its display group shows a link.
    auto display = v.volume->rootDisplayGroup();
    bool linked = false;
    // Looks two levels deep, at the children of the groups directly below the root display group.
    // A link counts when its original is B's first segment; comparing mutableSelf() checks
    // identity, not equal contents.
    for (std::size_t i = 0; i < display->countOfGroupChildren(); ++i) {
        auto child = display->objectInGroupChildrenAtIndex(i);
        if (auto group = child->asDisplayGroup())
            for (std::size_t k = 0; k < group->countOfGroupChildren(); ++k)
                if (auto link = group->objectInGroupChildrenAtIndex(k)->asDisplayLink())
                    linked = linked || link->originalNode()->mutableSelf() == b->objectInFileSegmentsAtIndex(0)->mutableSelf();
    }
    EXPECT_TRUE(linked);
    EXPECT_THAT(v.errors(), ::testing::IsEmpty());

    auto orphan = v.file("ORPHAN", 2);
    // Index 1 is right because FIRST was added before the root directory. B keeps its group, while
    // the files reached through the root directory lose theirs.
    v.volume->rootGroup()->removeObjectFromGroupChildrenAtIndex(1);  // the root directory
    v.volume->rearrangeVolumeNodes();
    EXPECT_THAT(v.errors(), ::testing::Contains("2:" + text(TMBVirtualUDFMessage::fileInNoGroup)));
    EXPECT_FALSE(v.volume->hasDisasterError());
}

TEST(TMBVirtualUDFArrangement, LayerBreakAtMinimumAndShiftForLargerLayerOne) {
    Volume v;
    v.volume->setLayerCount(2);
    // The data ends far below this minimum, so the layer break is pushed out to it. 262144 is a
    // multiple of 32 and needs no further rounding.
    v.volume->setMinimumLayerSectors(262144);
    v.file("SMALL", 10);
    v.groupRootDirectory();
    v.volume->rearrangeVolumeNodes();
    EXPECT_EQ(v.volume->layerBreak()->sectorStart(), 262144u);
    EXPECT_EQ(v.volume->volumePostamble()->sectorStart(), 262144u);
    EXPECT_THAT(v.errors(), ::testing::IsEmpty());

    Volume w;
    w.volume->setLayerCount(2);
    w.volume->setMaximumLayerSectors(12219392);
    auto small = w.file("SMALL", 10);
    auto big = w.file("BIG", 5000);
    auto groupA = TMBVirtualUDFGroup::groupWithGroupName("A", w.volume->rootGroup().get());
    small->setGroupParent(groupA.get());
    // The break goes between group A and BIG, so BIG's data opens layer 1. Both files are grouped
    // directly, which is why groupRootDirectory() is not needed.
    w.volume->rootGroup()->insertObjectInGroupChildrenAtIndex(w.volume->layerBreak(), 1);
    big->setGroupParent(w.volume->rootGroup().get());
    w.volume->rearrangeVolumeNodes();
    uint32_t l0 = w.volume->layerBreak()->sectorStart();
    uint32_t total = w.volume->totalSectors();
    EXPECT_THAT(w.errors(), ::testing::ElementsAre("0:" + text(TMBVirtualUDFMessage::layerBreakMoved)));
    EXPECT_EQ(l0 % 32, 0u);
    // Layer 1 holds BIG rounded up to 5024 sectors plus a postamble of 352, 5376 in total, while
    // layer 0 would end near sector 416. The break therefore moves out until layer 0 is no
    // smaller, and the next check keeps it from moving further than alignment explains.
    EXPECT_GE(l0, total - l0) << "layer 0 at least as large as layer 1";
    EXPECT_LT(l0 - (total - l0), 64u);
    EXPECT_EQ(big->objectInFileSegmentsAtIndex(0)->sectorStart(), l0);
    EXPECT_EQ(w.volume->volumePostamble()->partitionDataSectorStart(), w.volume->volumePostamble()->sectorStart());

    w.volume->setMaximumLayerSectors(1000);
    w.volume->rearrangeVolumeNodes();
    EXPECT_THAT(w.errors(), ::testing::Contains("2:" + text(TMBVirtualUDFMessage::layer1TooLarge)));
    // Zero means no limit, and then the two layers are not balanced either: the break stays behind
    // SMALL although layer 1 is much larger.
    w.volume->setMaximumLayerSectors(0);
    w.volume->rearrangeVolumeNodes();
    EXPECT_LT(w.volume->layerBreak()->sectorStart(), 1000u) << "no limit: the layer break stays";
}

TEST(TMBVirtualUDFArrangement, FixedOffsetsOverlapsAlignmentAndStreamGranularity) {
    Volume v;
    v.volume->setAreSectorOffsetsLocked(true);
    auto one = v.file("ONE", 10);
    auto two = v.file("TWO", 10);
    auto stream = v.file("S.m2ts", 30);
    auto loose = v.file("LOOSE", 4);
    stream->setIsTransportStream(true);
    one->objectInFileSegmentsAtIndex(0)->setSectorOffset(0);
    two->objectInFileSegmentsAtIndex(0)->setSectorOffset(5);
    // With the file base at 384 this is sector 451, three past the boundary at 448, so the stream
    // is misaligned on purpose.
    stream->objectInFileSegmentsAtIndex(0)->setSectorOffset(67);
    v.groupRootDirectory();
    v.volume->rearrangeVolumeNodes();
    uint32_t base = v.volume->fileSectorBase();
    EXPECT_EQ(two->objectInFileSegmentsAtIndex(0)->sectorStart(), base + 5);
    EXPECT_EQ(two->objectInFileSegmentsAtIndex(0)->nodePlacement(), 4u);
    // ONE covers offsets 0 to 9, so TWO collides from offset 5. The conflict is reported, but TWO
    // is not moved.
    EXPECT_THAT(v.errors(), ::testing::Contains("2:" + format(TMBVirtualUDFMessage::overlapsFixedSector, "ONE", "TWO", base + 5)));
    EXPECT_THAT(v.errors(), ::testing::Contains("0:" + format(TMBVirtualUDFMessage::unalignedFixedSector, "S.m2ts", base + 67)));
    EXPECT_EQ(stream->objectInFileSegmentsAtIndex(0)->sectorStart(), base + 67) << "an unaligned fixed stream keeps its sector";
    // The stream covers offsets 67 to 96, so the first free sector behind the fixed data is 97.
    EXPECT_EQ(loose->objectInFileSegmentsAtIndex(0)->sectorStart(), base + 97) << "movable data follows the fixed";

    Volume g;
    g.volume->setStreamGranularity(10);
    auto split = g.file("S.m2ts", 30);
    split->setIsTransportStream(true);
    // The cuts divide 30 sectors into pieces of 10, 15 and 5. The cut at 10 fits a granularity of
    // 10, the one at 25 does not, and a single error is expected.
    split->addFileSegmentAtRelativeSectorOffset(10);
    split->addFileSegmentAtRelativeSectorOffset(25);
    g.groupRootDirectory();
    g.volume->rearrangeVolumeNodes();
    EXPECT_THAT(g.errors(), ::testing::ElementsAre("2:" + format(TMBVirtualUDFMessage::segmentNotGranular, 2, "S.m2ts")));
    // Neither cut is a multiple of this value, yet no error may remain, so it must not be applied
    // like an ordinary granularity.
    g.volume->setStreamGranularity(0x7FFFFFFF);
    g.volume->rearrangeVolumeNodes();
    EXPECT_THAT(g.errors(), ::testing::IsEmpty());
}

TEST(TMBVirtualUDFArrangement, TooManyExtentsIsADisasterAndStopsProduction) {
    Volume v;
    auto file = v.file("MANY", 120);
    // Cuts at 2, 4 and so on up to 118 are 59 cuts and give 60 segments, five more than the 55
    // extents a file may have.
    for (uint32_t r = 2; r < 120; r += 2) file->addFileSegmentAtRelativeSectorOffset(r);
    v.groupRootDirectory();
    v.volume->rearrangeVolumeNodes();
    EXPECT_THAT(v.errors(), ::testing::ElementsAre("3:" + format(TMBVirtualUDFMessage::tooManyExtents, "MANY", 60, 55)));
    EXPECT_TRUE(v.volume->hasDisasterError());
    auto producer = v.volume->dataProducerWithEncryption(false);
    std::vector<uint8_t> buffer(2048);
    // A producer can still be created after a disaster; it is the request for data that fails.
    EXPECT_FALSE(producer->produceDataInBuffer(buffer.data(), buffer.size(), 0));
    EXPECT_FALSE(v.volume->volumePreamble()->sectorDataProducer());
}

TEST(TMBVirtualUDFRecordingTime, EpochIsWholeSecondsFromZeroToTheLastFourDigitYear) {
    struct Case {
        const char* text;
        std::optional<int64_t> epoch;
    };
    // The upper bound is the last second of the year 9999 in UTC. Leading zeros do not make a
    // number octal, a value too long for 64 bits is refused instead of wrapping, and signs,
    // spaces, fractions and exponents are refused as well.
    const Case cases[] = {
        {"0", 0}, {"1700000000", 1700000000}, {"0017", 17}, {"253402300799", 253402300799},
        {"253402300800", std::nullopt}, {"99999999999999999999", std::nullopt}, {"-1", std::nullopt},
        {"+5", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"12x", std::nullopt},
        {"1.5", std::nullopt}, {"1e9", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TMBVirtualUDFRecordingTime::epochFromText(c.text), c.epoch) << '"' << c.text << '"';
}

TEST(TMBVirtualUDFArrangement, SourceDateEpochIsTheRecordingTimeInUTC) {
    // POSIX zone strings count westward, so CET-1 is one hour ahead of UTC. Summer time runs from
    // the last Sunday in March to the last Sunday in October, so the November date used here has
    // an offset of 60 minutes.
    ScopedEnvironmentVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ScopedEnvironmentVariable epoch(TMBVirtualUDFRecordingTime::epochVariable, "1700000000");
    Volume v;
    v.volume->rearrangeVolumeNodes();
    EXPECT_EQ(v.volume->arrangementTime(), 1700000000.0);
    // The same instant gives 60 further down, once the variable no longer holds a valid time. The
    // zone is set to something other than UTC so that this 0 cannot come from the machine's own
    // offset.
    EXPECT_EQ(TMBVirtualUDFRecordingTime::offsetMinutesAt(TMBValue::Date{1700000000.0}), 0);
    EXPECT_THAT(v.errors(), ::testing::IsEmpty());

    // Unset or empty: the current time, written at this machine's offset (+01:00 in November).
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        epoch.set(value);
        auto now = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
        const double before = now();
        v.volume->rearrangeVolumeNodes();
        // The exact time cannot be known, so it is bracketed by clock readings taken before and
        // after the arrangement.
        EXPECT_GE(v.volume->arrangementTime(), before);
        EXPECT_LE(v.volume->arrangementTime(), now());
        EXPECT_EQ(TMBVirtualUDFRecordingTime::offsetMinutesAt(TMBValue::Date{1700000000.0}), 60);
        EXPECT_THAT(v.errors(), ::testing::IsEmpty());
    }

    // A malformed value is a disaster that names it: no image is made with a time nobody asked for.
    epoch.set("12x");
    v.volume->rearrangeVolumeNodes();
    EXPECT_THAT(v.errors(), ::testing::ElementsAre("3:" + format(TMBVirtualUDFMessage::invalidSourceDateEpoch, "12x", TMBVirtualUDFRecordingTime::latestEpoch)));
    EXPECT_TRUE(v.volume->hasDisasterError());
    EXPECT_EQ(TMBVirtualUDFRecordingTime::offsetMinutesAt(TMBValue::Date{1700000000.0}), 60);
}
