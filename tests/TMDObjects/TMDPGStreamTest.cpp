// Presentation graphics streams: a subtitle stream written segment by segment, carried in PES and
// transport packets of PID 0x1200, read back and decoded into epochs, steps and cuts; malformed
// display sets refused with errors naming the display set and the problem.
#include <gtest/gtest.h>

#include <optional>

#include "GraphicsTestSupport.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDMutableGraphicsSegment.h"
#include "TMDObjectsStrings.h"
#include "TMDPGStream.h"

namespace {

using Segment = TMDGraphicsSegment;
using Set = TMDGraphicsStream::DisplaySet;

// Starts from an explicit empty dictionary, so that an empty list of entries still gives a
// dictionary value.
TMBValue dict(std::initializer_list<std::pair<const char*, TMBValue>> entries) {
    TMBValue d{TMBValue::Dictionary{}};
    for (const auto& [key, value] : entries) d.set(key, value);
    return d;
}
// The cast fixes the integer type handed to TMBValue, since uint64_t is unsigned long on some
// platforms and unsigned long long on others.
TMBValue u(uint64_t v) { return TMBValue(static_cast<unsigned long long>(v)); }

// 30000/1001 frames per second: frame n starts at 90 kHz time 3003 n.
uint64_t frameTime(uint64_t frame) { return frame * 3003; }

// Builds a segment from a property list instead of from bytes, with the decoding time equal to the
// presentation time. Palettes and objects pass time 0 here, even in sets that follow a composition
// at frame 30, so the time order the tests expect concerns the compositions.
TMDGraphicsSegmentRef segment(uint32_t type, uint64_t pts, std::initializer_list<std::pair<const char*, TMBValue>> fields) {
    TMBValue plist = dict(fields);
    plist.set(Segment::typeKey, u(type));
    plist.set(Segment::ptsKey, u(pts));
    plist.set(Segment::dtsKey, u(pts));
    TMBRef<TMDMutableGraphicsSegment> made = TMDMutableGraphicsSegment::segment();
    made->setSegmentPlist(plist);
    return made;
}

struct Crop {
    uint32_t x, y, width, height;
};

// One entry of a composition's object list: which object appears in which window, and where in the
// video. The position is in video pixels, not relative to the window, as firstSet shows with
// object and window both at (100, 900).
TMBValue shown(uint32_t objectID, uint32_t windowID, uint32_t x, uint32_t y, bool forced = false, std::optional<Crop> crop = {}) {
    TMBValue object = dict({{Segment::compositionObjectIDKey, u(objectID)}, {Segment::compositionWindowIDKey, u(windowID)},
                            {Segment::compositionXPositionKey, u(x)}, {Segment::compositionYPositionKey, u(y)},
                            {Segment::compositionForcedOnKey, TMBValue(forced)}, {Segment::compositionCroppedKey, TMBValue(bool(crop))}});
    // The four crop fields are set only together with a true cropped flag; without a crop they are
    // left out.
    if (crop) {
        object.set(Segment::compositionCropXPositionKey, u(crop->x));
        object.set(Segment::compositionCropYPositionKey, u(crop->y));
        object.set(Segment::compositionCropXSizeKey, u(crop->width));
        object.set(Segment::compositionCropYSizeKey, u(crop->height));
    }
    return object;
}

// The state is 0 for a normal composition, 1 for a repeat that allows random access, and 2 for the
// start of an epoch. Within an epoch the number must follow the previous one, except that a repeat
// may carry the same number.
TMDGraphicsSegmentRef pcs(uint32_t number, uint32_t state, uint64_t frame, TMBValue::Array objects, uint32_t paletteID = 0,
                          bool paletteUpdate = false) {
    // Frame rate code 4 goes with the 3003 ticks per frame of frameTime; if one is changed without
    // the other, the frame indices expected below no longer hold.
    return segment(Segment::presentationComposition, frameTime(frame),
                   {{Segment::videoXSizeKey, u(1920)}, {Segment::videoYSizeKey, u(1080)}, {Segment::videoFrameRateKey, u(4)},
                    {Segment::compositionNumberKey, u(number)}, {Segment::compositionStateKey, u(state)},
                    {Segment::pcsPaletteUpdatedKey, TMBValue(paletteUpdate)}, {Segment::pcsPaletteIDKey, u(paletteID)},
                    {Segment::pcsCompositionObjectsKey, TMBValue(std::move(objects))}});
}

struct Window {
    uint32_t id, x, y, width, height;
};

// Takes the complete window list of a set. The windows an epoch may use are those given at its
// start; a later list may repeat them but not add to them.
TMDGraphicsSegmentRef wds(uint64_t frame, std::vector<Window> windows) {
    TMBValue::Array list;
    for (const Window& w : windows)
        list.push_back(dict({{Segment::windowIDKey, u(w.id)}, {Segment::windowXPositionKey, u(w.x)}, {Segment::windowYPositionKey, u(w.y)},
                             {Segment::windowXSizeKey, u(w.width)}, {Segment::windowYSizeKey, u(w.height)}}));
    return segment(Segment::windowDefinition, frameTime(frame), {{Segment::windowsKey, TMBValue(std::move(list))}});
}

// The entries are groups of five bytes: the index, then Y, Cr, Cb and T.
TMDGraphicsSegmentRef pds(uint32_t id, uint32_t version, TMBValue::Bytes entries) {
    return segment(Segment::paletteDefinition, 0,
                   {{Segment::paletteIDKey, u(id)}, {Segment::paletteVersionKey, u(version)}, {Segment::paletteEntriesKey, TMBValue(std::move(entries))}});
}

// 4 × 2 pixels of palette entry 1 unless other coded pixels are given.
const TMBValue::Bytes fourByTwo = {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0};

// The pixels are run-length coded, with 0, 0 closing each row, so width and height must agree with
// them: the default has two rows of four pixels. A caller who changes the size must pass matching
// pixels, unless the mismatch is what is being tested.
TMDGraphicsSegmentRef ods(uint32_t id, uint32_t version, uint32_t width = 4, uint32_t height = 2, TMBValue::Bytes pixels = fourByTwo) {
    return segment(Segment::objectDefinition, 0,
                   {{Segment::objectIDKey, u(id)}, {Segment::objectVersionKey, u(version)}, {Segment::objectXSizeKey, u(width)},
                    {Segment::objectYSizeKey, u(height)}, {Segment::objectDataKey, TMBValue(std::move(pixels))}});
}

const TMBValue::Bytes white = {1, 235, 128, 128, 255};
// Differs from white only in T, 128 instead of 255, so a set using it changes the opacity and
// nothing else.
const TMBValue::Bytes halfWhite = {1, 235, 128, 128, 128};

// An epoch start at frame 30: window 0, palette 0, object 0 shown forced at (100, 900).
Set firstSet() {
    // Most tests continue from this set, so its numbers decide what may follow: composition 1 or a
    // repeat of 0, at frame 30 or later, and version 1 for a changed palette 0 or object 0.
    return {pcs(0, 2, 30, {shown(0, 0, 100, 900, true)}), wds(30, {{0, 100, 900, 400, 100}}), pds(0, 0, white), ods(0, 0)};
}

// The sets as a stream file carries them: each segment through the PES packets it produces, in
// transport packets of PID 0x1200 with null packets between them, read back into segments and
// split into display sets at their end segments.
std::vector<Set> throughStreamFile(const std::vector<Set>& sets) {
    TestStream stream;
    for (const Set& set : sets) {
        // The caller's set is copied because the end segment is added to it.
        Set withEnd = set;
        // A newly made segment with no fields set serves as the end of the display set; the
        // reading half below recognises it by its type.
        withEnd.push_back(TMDMutableGraphicsSegment::segment());
        for (const TMDGraphicsSegmentRef& s : withEnd) {
            TMBRef<TMBPesPacketProducer> producer = s->pesPacketProducerWithStreamID(TMBPesPacket::privateStream1ID, TMDPGStream::streamPid);
            // A producer may split one segment over several PES packets, and all of them must go
            // out in order before the next segment starts.
            for (uint64_t i = 0; i < producer->packetCount(); ++i) stream.addPesPacket(*producer->packetAtIndex(i), TMDPGStream::streamPid);
        }
    }
    stream.align();
    // Starts with one empty set so that read.back() is valid from the first packet on.
    std::vector<Set> read(1);
    for (const TMBRef<TMBPesPacket>& packet : stream.pesPackets(TMDPGStream::streamPid)) {
        // A packet that arrives while the last segment is incomplete continues that segment. This
        // has to be tested before parsing, or the continuation would be taken for the beginning of
        // a new segment.
        if (!read.back().empty() && !read.back().back()->isComplete()) {
            EXPECT_TRUE(read.back().back()->appendPesPacket(*packet));
            continue;
        }
        TMDGraphicsSegmentRef s = Segment::segmentFromPesPacket(*packet);
        EXPECT_TRUE(s);
        // The pointer is used next, and the fatal ASSERT macros cannot be used in a function that
        // returns a value, so the helper returns an empty list and the caller's size check fails.
        if (!s) return {};
        if (s->segmentType() == Segment::endOfDisplaySet)
            read.emplace_back();
        else
            read.back().push_back(s);
    }
    // The last end segment opened one set too many: six sets written leave seven entries here, the
    // seventh empty.
    read.pop_back();
    return read;
}

// Parses the given bytes, so a test can supply contents that are cut short, which the
// property-list helpers do not offer. Both times are frame 60, later than firstSet.
TMDGraphicsSegmentRef rawSegment(uint8_t code, std::vector<uint8_t> data) {
    return Segment::segmentFromSegmentBytes(segmentBytes(code, data), frameTime(60), frameTime(60), {});
}

// A composition announcing one object without its bytes.
const std::vector<uint8_t> truncatedComposition = {7, 128, 4, 56, 0x40, 0, 1, 0, 0, 0, 1, 0};

class TMDPGStreamTest : public TMDDiscFileTest {};

// Six display sets become two epochs. The first covers frames 30 to 90 with a fade at 60, the one
// at 100 shows nothing and is dropped, and the one at 120 is still open when the stream ends.
TEST_F(TMDPGStreamTest, SubtitleStreamDecodesIntoEpochsStepsAndCuts) {
    std::vector<Set> sets = throughStreamFile({
        firstSet(),
        // Fade: the same object with the next palette version.
        {pcs(1, 0, 60, {shown(0, 0, 100, 900, true)}, 0, true), pds(0, 1, halfWhite)},
        // Repeat of composition 1 for random access: changes nothing.
        {pcs(1, 1, 75, {shown(0, 0, 100, 900, true)}), pds(0, 1, halfWhite), ods(0, 0)},
        // Clear the screen.
        {pcs(2, 0, 90, {}), wds(90, {{0, 100, 900, 400, 100}})},
        // An epoch that shows nothing is not kept.
        {pcs(3, 2, 100, {})},
        // A second epoch with two windows, the second object cropped beyond its size.
        {pcs(4, 2, 120, {shown(1, 0, 0, 0), shown(2, 1, 200, 1000, false, Crop{1, 1, 9, 9})}),
         wds(120, {{0, 0, 0, 4, 2}, {1, 200, 1000, 400, 80}}), pds(0, 0, white), ods(1, 0), ods(2, 0)},
    });
    ASSERT_EQ(sets.size(), 6u);
    TMBErrorRef error;
    TMBRef<TMDPGStream> stream = TMDPGStream::streamWithDisplaySet(sets[0], root.get(), &error);
    // The streamed message is evaluated only on failure, so the error is not dereferenced while it
    // is still null.
    ASSERT_TRUE(stream) << error->localizedDescription();
    for (std::size_t i = 1; i < sets.size(); ++i) ASSERT_TRUE(stream->appendDisplaySet(sets[i], &error)) << error->localizedDescription();
    // An empty set marks the end of the stream: it closes the open epoch and stops decoding.
    ASSERT_TRUE(stream->appendDisplaySet({}, &error));
    EXPECT_FALSE(stream->isDecoding());
    EXPECT_EQ(stream->pid(), 0x1200u);
    EXPECT_EQ(stream->videoPixelWidth(), 1920u);
    EXPECT_EQ(stream->videoFrameRateCode(), 4u);
    ASSERT_EQ(stream->countOfEpochs(), 2u);

    TMBRef<TMDPGEpoch> first = stream->pgEpochAtIndex(0);
    // Epoch starts are counted in frames of the stream, while cut times are counted from the start
    // of their epoch.
    EXPECT_EQ(first->inStreamTimeIndex(), 30u);
    EXPECT_EQ(first->countOfScenes(), 1u);
    ASSERT_EQ(first->countOfFrameRolls(), 1u);
    // The repeat at frame 75 carries object 0 again at version 0, which must not add a second
    // frame.
    EXPECT_EQ(first->objectInFrameRollsAtIndex(0)->countOfFrames(), 1u);
    EXPECT_EQ(first->objectInFrameRollsAtIndex(0)->framePixelSize(), (TMBSize{4, 2}));
    ASSERT_EQ(first->countOfPaletteRolls(), 1u);
    TMBRef<TMDGraphicsPaletteRoll> palettes = first->objectInPaletteRollsAtIndex(0);
    // Palettes with the same ID share a roll: version 0 and version 1 are its two entries, and the
    // repeated version 1 adds none.
    ASSERT_EQ(palettes->countOfPalettes(), 2u);
    // Only the compositions at 30 and 60 open steps. The repeat at 75 changes nothing, and the one
    // at 90 merely ends what is shown.
    ASSERT_EQ(first->countOfSteps(), 2u);
    TMBRef<TMDPGCut> shownCut = TMBCast<TMDPGCut>(first->objectInStepsAtIndex(0)->objectInCutsAtIndex(0));
    TMBRef<TMDPGCut> fadedCut = TMBCast<TMDPGCut>(first->objectInStepsAtIndex(1)->objectInCutsAtIndex(0));
    // Frames 30 to 60 of the stream, less the epoch start of 30, give 0 to 30.
    EXPECT_EQ(std::pair(shownCut->inTimeIndex(), shownCut->outTimeIndex()), std::pair(0u, 30u));
    // Lasts until the clearing at frame 90, 90 − 30 = 60; a cut ending at 45 would mean that the
    // repeat at 75 had split it.
    EXPECT_EQ(std::pair(fadedCut->inTimeIndex(), fadedCut->outTimeIndex()), std::pair(30u, 60u));
    EXPECT_TRUE(shownCut->shouldForceDisplay());
    EXPECT_EQ(shownCut->framePixelOrigin(), (TMBPoint{100, 900}));
    EXPECT_EQ(shownCut->graphicsPalette(), palettes->objectInPalettesAtIndex(0));
    EXPECT_EQ(fadedCut->graphicsPalette(), palettes->objectInPalettesAtIndex(1));
    // The fade defines no object, so both cuts must refer to the very same frame and differ in
    // their palette.
    EXPECT_EQ(fadedCut->graphicsFrame(), shownCut->graphicsFrame());
    EXPECT_EQ(fadedCut->graphicsPalette()->yCrCbTComponentsAtIndex(1), (TMDGraphicsPalette::YCrCbT{235, 128, 128, 128}));
    // Both cuts are shown in window 0, so they lie in the same scene.
    EXPECT_EQ(first->objectInScenesAtIndex(0)->countOfCuts(), 2u);
    EXPECT_EQ(first->inTimeIndex(), 0u);
    EXPECT_EQ(first->outTimeIndex(), 60u);

    TMBRef<TMDPGEpoch> second = stream->pgEpochAtIndex(1);
    // This is the epoch at 120; the start at 100 leaves no trace in the list.
    EXPECT_EQ(second->inStreamTimeIndex(), 120u);
    ASSERT_EQ(second->countOfSteps(), 1u);
    TMBRef<TMDGraphicsStep> step = second->objectInStepsAtIndex(0);
    ASSERT_EQ(step->countOfCuts(), 2u);
    // The crop asks for 9 × 9 pixels from (1, 1), of which 4 − 1 = 3 columns and 2 − 1 = 1 row
    // exist.
    TMBRef<TMDGraphicsCut> cropped = step->objectInCutsAtIndex(1);
    EXPECT_EQ(cropped->frameCropBounds(), TMBRect::rectWithX(1, 1, 3, 1));  // cut off at the object's 4 × 2 pixels
    EXPECT_EQ(cropped->outTimeIndex(), TMBNotFound32);                      // still on screen when the stream ends
    // The second scene belongs to window 1, where only object 2 is shown, although the step has
    // two cuts.
    EXPECT_EQ(second->objectInScenesAtIndex(1)->countOfCuts(), 1u);
    EXPECT_EQ(second->countOfFrameRolls(), 2u);
}

// A stream cannot be created from an empty set, from one whose first segment is no composition, or
// from one whose composition cannot be decoded. All three give the same general message, without
// the set and segment details that later sets get.
TEST_F(TMDPGStreamTest, FirstDisplaySetMustBeginWithAComposition) {
    const std::string message = TMDObjectsStrings::text(TMDObjectsMessage::firstDisplaySetUndecodable);
    for (const Set& set : {Set{}, Set{ods(0, 0), pcs(0, 2, 30, {})}, Set{rawSegment(0x16, truncatedComposition)}}) {
        TMBErrorRef error;
        EXPECT_FALSE(TMDPGStream::streamWithDisplaySet(set, root.get(), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), message);
    }
    // A stream that starts inside an epoch: its normal compositions open nothing.
    TMBRef<TMDPGStream> stream = TMDPGStream::streamWithDisplaySet({pcs(7, 0, 30, {shown(0, 0, 0, 0)})}, root.get());
    // A normal composition is enough to create the stream, even though no epoch can begin with it.
    ASSERT_TRUE(stream);
    // Skips number 8, goes back from frame 30 to 10 and shows an undefined object in an undefined
    // window. It is still accepted, because these rules apply only once an epoch is open.
    ASSERT_TRUE(stream->appendDisplaySet({pcs(9, 0, 10, {shown(5, 5, 0, 0)})}));
    ASSERT_TRUE(stream->appendDisplaySet({}));
    EXPECT_EQ(stream->countOfEpochs(), 0u);
}

// Each case appends one set after firstSet and expects either acceptance or a message with the
// exact numbers of the problem.
TEST_F(TMDPGStreamTest, MalformedDisplaySetsAreRefusedNamingTheProblem) {
    const auto& strings = TMDObjectsStrings::table();
    struct Case {
        const char* name;
        Set next;
        std::string problem;  // empty: accepted
    };
    // IDs 0 to 64 are 65 objects, one more than an epoch may define.
    Set tooManyObjects = {pcs(0, 2, 60, {}), pds(0, 0, white)};
    for (uint32_t id = 0; id <= 64; ++id) tooManyObjects.push_back(ods(id, 0));
    // IDs 0 to 8 are nine palettes, one above the limit of 8.
    Set tooManyPalettes = {pcs(0, 2, 60, {})};
    for (uint32_t id = 0; id <= 8; ++id) tooManyPalettes.push_back(pds(id, 0, white));
    std::vector<uint8_t> truncatedWindows = {2, 0, 0, 0, 0, 0, 0, 0, 4, 0};  // two windows announced, one short
    // Sequence messages give the value found and then the previous number or the expected version,
    // so palette 0 at version 2 reports 0, 2, 1. A repeated palette version is accepted even with
    // other entries. A crop is refused only when no pixel is left: one starting at column 4 of a
    // 4-pixel object has none, whereas an oversized crop is cut down. The window at 1900 with
    // width 40 ends at 1940, beyond 1920. In the run case 0x85 codes five pixels for a row of
    // four. Segment positions in messages count from 1.
    std::vector<Case> cases = {
        {"next composition", {pcs(1, 0, 60, {shown(0, 0, 0, 0)})}, ""},
        {"composition number skipped", {pcs(2, 0, 60, {})}, strings.format(TMDObjectsMessage::compositionNumberOutOfSequence, 2, 0)},
        {"composition number going back", {pcs(0xFFFF, 0, 60, {})}, strings.format(TMDObjectsMessage::compositionNumberOutOfSequence, 0xFFFF, 0)},
        {"composition before the previous", {pcs(1, 0, 20, {})}, strings.format(TMDObjectsMessage::compositionTimeGoesBack, 20, 30)},
        {"new epoch before the previous composition", {pcs(1, 2, 20, {})}, strings.format(TMDObjectsMessage::compositionTimeGoesBack, 20, 30)},
        {"object not defined", {pcs(1, 0, 60, {shown(9, 0, 0, 0)})}, strings.format(TMDObjectsMessage::undefinedObjectShown, 9)},
        {"window not defined", {pcs(1, 0, 60, {shown(0, 3, 0, 0)})}, strings.format(TMDObjectsMessage::undefinedWindow, 0, 3)},
        {"palette not defined", {pcs(1, 0, 60, {shown(0, 0, 0, 0)}, 4)}, strings.format(TMDObjectsMessage::undefinedPalette, 4)},
        {"three objects shown", {pcs(1, 0, 60, {shown(0, 0, 0, 0), shown(0, 0, 5, 0), shown(0, 0, 9, 0)})}, strings.format(TMDObjectsMessage::tooManyObjectsShown, 3, 2)},
        {"palette version repeated", {pcs(1, 0, 60, {}), pds(0, 0, halfWhite)}, ""},
        {"palette version skipped", {pcs(1, 0, 60, {}), pds(0, 2, white)}, strings.format(TMDObjectsMessage::paletteVersionOutOfSequence, 0, 2, 1)},
        {"palette entry 255", {pcs(1, 0, 60, {}), pds(0, 1, {255, 16, 128, 128, 255})}, strings.format(TMDObjectsMessage::paletteEntryOutOfRange, 0)},
        {"object version skipped", {pcs(1, 0, 60, {}), ods(0, 2)}, strings.format(TMDObjectsMessage::objectVersionOutOfSequence, 0, 2, 1)},
        {"new object not at version 0", {pcs(1, 0, 60, {}), ods(5, 1)}, strings.format(TMDObjectsMessage::objectVersionOutOfSequence, 5, 1, 0)},
        {"object resized", {pcs(1, 0, 60, {}), ods(0, 1, 2, 2, {1, 1, 0, 0, 1, 1, 0, 0})}, strings.format(TMDObjectsMessage::objectSizeChanged, 0, 4, 2, 2, 2)},
        {"run past the row end", {pcs(1, 0, 60, {}), ods(0, 1, 4, 2, {0, 0x85, 1})}, strings.format(TMDObjectsMessage::objectPixelsDoNotFit, 0, 4, 2)},
        {"object without pixels", {pcs(1, 0, 60, {}), ods(6, 0, 0, 2, {})}, strings.format(TMDObjectsMessage::objectPixelsDoNotFit, 6, 0, 2)},
        {"crop outside the object", {pcs(1, 0, 60, {shown(0, 0, 0, 0, false, Crop{4, 0, 1, 1})})}, strings.format(TMDObjectsMessage::cropOutsideObject, 4, 0, 1, 1, 0, 4, 2)},
        {"empty crop", {pcs(1, 0, 60, {shown(0, 0, 0, 0, false, Crop{0, 0, 0, 1})})}, strings.format(TMDObjectsMessage::cropOutsideObject, 0, 0, 0, 1, 0, 4, 2)},
        {"palette update defining objects", {pcs(1, 0, 60, {shown(0, 0, 0, 0)}, 0, true), ods(0, 1)}, strings.format(TMDObjectsMessage::paletteUpdateDefinesObjects)},
        {"unknown window in a later set", {pcs(1, 0, 60, {}), wds(60, {{1, 0, 0, 4, 4}})}, strings.format(TMDObjectsMessage::windowNotDefinedAtEpochStart, 1)},
        {"window outside the video", {pcs(1, 2, 60, {}), wds(60, {{0, 1900, 0, 40, 10}})}, strings.format(TMDObjectsMessage::windowOutsideVideo, 0, 1900, 0, 40, 10, 1920, 1080)},
        {"window defined twice", {pcs(1, 2, 60, {}), wds(60, {{0, 0, 0, 4, 4}, {0, 8, 8, 4, 4}})}, strings.format(TMDObjectsMessage::windowDefinedTwice, 0)},
        {"three windows", {pcs(1, 2, 60, {}), wds(60, {{0, 0, 0, 4, 4}, {1, 8, 8, 4, 4}, {2, 16, 16, 4, 4}})}, strings.format(TMDObjectsMessage::tooManyWindows, 3, 2)},
        {"too many objects in an epoch", tooManyObjects, strings.format(TMDObjectsMessage::tooManyObjects, 64)},
        {"too many palettes in an epoch", tooManyPalettes, strings.format(TMDObjectsMessage::tooManyPalettes, 8)},
        {"two compositions", {pcs(1, 0, 60, {}), pcs(2, 0, 60, {})}, strings.format(TMDObjectsMessage::compositionCountNotOne, 2)},
        {"no composition", {pds(0, 1, white)}, strings.format(TMDObjectsMessage::compositionCountNotOne, 0)},
        {"interactive composition", {pcs(1, 0, 60, {}), rawSegment(0x18, {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 4, 0, 0, 0, 0})},
         strings.format(TMDObjectsMessage::segmentKindNotInPG, 2, "interactive composition")},
        {"truncated window definition", {pcs(1, 0, 60, {}), rawSegment(0x17, truncatedWindows)}, strings.format(TMDObjectsMessage::undecodableSegment, 2, "window definition")},
        {"truncated composition", {rawSegment(0x16, truncatedComposition)},
         strings.format(TMDObjectsMessage::undecodableSegment, 1, "presentation composition")},
    };
    for (const Case& c : cases) {
        // Adds the case name to every failure reported in this pass of the loop.
        SCOPED_TRACE(c.name);
        // Each case gets a fresh stream, because one refusal ends decoding for good.
        TMBRef<TMDPGStream> stream = TMDPGStream::streamWithDisplaySet(firstSet(), root.get());
        ASSERT_TRUE(stream);
        TMBErrorRef error;
        bool accepted = stream->appendDisplaySet(c.next, &error);
        EXPECT_EQ(accepted, c.problem.empty());
        // The stream goes on decoding exactly when the set was accepted.
        EXPECT_EQ(stream->isDecoding(), accepted);
        if (accepted) continue;
        ASSERT_TRUE(error);
        // The problem is wrapped in a message that names the display set, 2 here because firstSet
        // was the first.
        EXPECT_EQ(error->localizedDescription(), strings.format(TMDObjectsMessage::invalidPGDisplaySet, 2, c.problem));
        // After a refusal even the empty set that normally ends a stream is refused. It still
        // counts as set 3, and the message says that decoding has stopped.
        EXPECT_FALSE(stream->appendDisplaySet({}, &error));
        EXPECT_EQ(error->localizedDescription(), strings.format(TMDObjectsMessage::invalidPGDisplaySet, 3, strings.text(TMDObjectsMessage::pgDecodingStopped)));
        // The refused set also costs the epoch that firstSet had opened; no partial result is
        // kept.
        EXPECT_EQ(stream->countOfEpochs(), 0u);
    }
}

}  // namespace
