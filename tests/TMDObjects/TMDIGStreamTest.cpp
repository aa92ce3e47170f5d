// Interactive graphics streams: the third-party menu decoded exactly (buttons, neighbours,
// commands and their stream positions), rendered against its source pictures, the decoding rules
// on synthetic display sets, palettes, timelines and the run-length decoder.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>

#include "GraphicsTestSupport.h"
#include "MemoryDataProducer.h"
#include "TMBDataProducer.h"
#include "TMDContent.h"
#include "TMDDiscFileTestSupport.h"
#include "TMDGraphicsRenderer.h"
#include "TMDIGCut.h"
#include "TMDIGStep.h"
#include "TMDIGStream.h"
#include "TMDIGStreamReader.h"
#include "TMDMutableGraphicsSegment.h"
#include "TMDObjectsStrings.h"
#include "TMDPGStream.h"

namespace {

using Segment = TMDGraphicsSegment;

// Pixels are packed row by row without padding, four bytes each in the order red, green, blue,
// alpha. A picture that could not be read stays 0 × 0 with no bytes, and at() checks no bounds, so
// callers check the size before they probe.
struct PngPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::array<uint8_t, 4> at(uint32_t x, uint32_t y) const {
        // In a picture 480 wide, at(100, 45) reads from byte (45 * 480 + 100) * 4 = 86800. The
        // std::size_t cast keeps the product from wrapping in 32 bits on large pictures.
        const uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Uses libpng's simplified API, which wants a zeroed png_image with its version set before the
// first call. Any failure comes back as an empty picture, so the caller's size assertions report
// it.
PngPicture readPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PngPicture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // The format must be set between the two read calls: the first fills in the file's own format,
    // the second converts to whatever stands here. PNG_IMAGE_SIZE also depends on it, so a 480 ×
    // 90 picture needs 480 * 90 * 4 = 172800 bytes.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows, which at() relies on. On failure the whole picture
    // is replaced, because width and height are already filled in and would otherwise look valid
    // beside unusable pixels.
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) picture = PngPicture();
    return picture;
}

class TMDIGStreamTest : public TMDDiscFileTest {
protected:
    // Clip number 3 does not select anything in the file; it is the number the reader puts into
    // its error message, which the refusal test compares. A test that leaves out error sees a
    // failure only as a null stream.
    TMBRef<TMDIGStream> readMenu(TMBErrorRef* error = nullptr) {
        MemoryDataProducer producer(readTestFile("ig-menu-stream/menu.m2ts"));
        return TMDIGStreamReader::igStreamForClipNumber(3, producer, nullptr, error, root.get());
    }
};

// Turns hex digits into bytes, so "22800000" gives 22 80 00 00. Spaces may stand only between
// whole bytes, and digits must come in pairs, because p moves two characters at a time and looks
// for the terminator only at those stops.
std::vector<uint8_t> hex(const char* text) {
    std::vector<uint8_t> bytes;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

// Every expected value here belongs to the one authored menu file. If that file is made anew, the
// table below and the geometry in the rendering test have to change with it.
TEST_F(TMDIGStreamTest, AuthoredMenuDecodesExactly) {
    TMBErrorRef error;
    TMBRef<TMDIGStream> stream = readMenu(&error);
    ASSERT_TRUE(stream) << (error ? error->localizedDescription() : "");
    EXPECT_EQ(stream->pid(), 0x1400u);
    EXPECT_EQ(stream->videoPixelWidth(), 1920u);
    EXPECT_EQ(stream->videoPixelHeight(), 1080u);
    ASSERT_EQ(stream->countOfEpochs(), 1u);
    TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(0);
    EXPECT_EQ(epoch->menuType(), uint32_t(TMDIGEpoch::popUpMenu));
    EXPECT_EQ(epoch->compositionModelByte(), 0xC0);
    EXPECT_EQ(epoch->countOfUpdates(), 0u);
    std::vector<uint8_t> file = readTestFile("ig-menu-stream/menu.m2ts");
    // The same byte is checked as the decoded model, at its reported place in the file, and
    // through menuTypeSourceByte. This ties the source range to the real file offset and not just
    // to the decoded value.
    TMBRange64 modelByte = epoch->menuTypeSourceRange().range64Value();
    ASSERT_EQ(modelByte.length, 1u);
    EXPECT_EQ(file.at(modelByte.location), 0xC0);
    EXPECT_EQ(epoch->menuTypeSourceByte(), 0xC0);

    ASSERT_EQ(epoch->countOfPages(), 1u);
    TMBRef<TMDIGPage> page = epoch->objectInPagesAtIndex(0);
    EXPECT_EQ(page->defaultSelectedButtonID(), 0u);
    ASSERT_TRUE(page->defaultSelectedButton());
    EXPECT_EQ(page->defaultSelectedButton()->buttonID(), 0u);
    EXPECT_FALSE(page->shouldTimeoutActivateButton());
    EXPECT_EQ(page->timeoutActivatedButtonID(), TMBNotFound32);
    EXPECT_EQ(page->countOfButtonGroups(), 3u);

    // One row per button, indexed by button ID. The y values lie 120 apart while x is 720
    // throughout, and up and down wrap around: up from button 0 leads to 2, down from 2 leads to
    // 0. A command takes 12 bytes, or three groups of eight digits, so the last button has two
    // commands.
    struct Expected {
        uint32_t y, up, down;
        const char* commands;
    };
    const Expected expected[] = {{500, 2, 1, "22800000 00000000 00000000"},
                                 {620, 0, 2, "42C20000 00000000 00000002"},
                                 {740, 1, 0, "50400001 00000001 00000001 21810000 00000002 00000000"}};
    // The loop uses the ID as an index into this list, into the table and into the button groups.
    // That works because the IDs run from 0 to 2 and each of the three groups holds one button.
    std::vector<TMBRef<TMDIGButton>> buttons = page->buttonsByID();
    ASSERT_EQ(buttons.size(), 3u);
    for (uint32_t id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const TMBRef<TMDIGButton>& button = buttons[id];
        EXPECT_EQ(button->buttonID(), id);
        EXPECT_EQ(page->objectInButtonGroupsAtIndex(id)->countOfButtons(), 1u);
        EXPECT_EQ(button->upButtonID(), expected[id].up);
        EXPECT_EQ(button->downButtonID(), expected[id].down);
        // Left and right name the button itself. The ID accessors return that number as it is
        // stored, while the object accessor checked below gives null for a neighbour that is the
        // button itself.
        EXPECT_EQ(button->leftButtonID(), id);
        EXPECT_EQ(button->rightButtonID(), id);
        EXPECT_EQ(button->upButton()->buttonID(), expected[id].up);
        EXPECT_EQ(button->downButton()->buttonID(), expected[id].down);
        EXPECT_FALSE(button->leftButton());  // the button itself
        EXPECT_FALSE(button->shouldAutoActivate());
        // All three states must have a cut of the same size at the same place, so the picture does
        // not jump when a button is selected or activated.
        for (auto state : {TMDGraphicsRenderer::ButtonState::normal, TMDGraphicsRenderer::ButtonState::selected,
                           TMDGraphicsRenderer::ButtonState::activated}) {
            TMBRef<TMDGraphicsCut> cut = TMDGraphicsRenderer::firstCutOfButton(*button, state);
            ASSERT_TRUE(cut);
            EXPECT_EQ(cut->framePixelOrigin(), (TMBPoint{720, float(expected[id].y)}));
            TMBRef<TMDGraphicsFrameRoll> roll = TMBCast<TMDGraphicsFrameRoll>(cut->graphicsFrame()->frameRoll());
            EXPECT_EQ(roll->framePixelSize(), (TMBSize{480, 90}));
        }
        // The commands are joined into one run of bytes so that they can be compared both with the
        // table and with the bytes picked straight out of the file.
        std::vector<uint8_t> commandBytes;
        TMBRef<TMDCommandSet> commands = button->commandSet();
        for (std::size_t i = 0; i < commands->countOfCommands(); ++i) {
            std::array<uint8_t, 12> bytes = commands->objectInCommandsAtIndex(i)->commandBytes();
            commandBytes.insert(commandBytes.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(commandBytes, hex(expected[id].commands));
        // The commands may be spread over several ranges of the file. Joined in list order the
        // ranges must give exactly the decoded bytes: the total length rules out gaps and
        // overlaps, the content rules out shifted positions.
        std::vector<uint8_t> atRanges;
        uint64_t total = 0;
        for (const TMBRange64& range : button->commandSourceRangeList()) {
            atRanges.insert(atRanges.end(), file.begin() + long(range.location), file.begin() + long(range.end()));
            total += range.length;
        }
        EXPECT_EQ(total, commandBytes.size());
        EXPECT_EQ(atRanges, commandBytes);
    }
}

// Compares the rendered page with the PNG pictures the menu was made from, at a few probe points
// per button instead of over the whole area.
TEST_F(TMDIGStreamTest, SelectedPageShowsTheButtonPicturesAtTheirPositions) {
    TMBRef<TMDIGStream> stream = readMenu();
    ASSERT_TRUE(stream);
    TMBRef<TMDIGPage> page = stream->igEpochAtIndex(0)->objectInPagesAtIndex(0);
    TMDGraphicsRenderer::Picture canvas;
    TMBErrorRef error;
    ASSERT_TRUE(TMDGraphicsRenderer::renderPage(*page, TMDGraphicsRenderer::ButtonState::selected, 1920, 1080, &canvas, &error));
    for (uint32_t id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        PngPicture source = readPng(std::string(TAMBER_TEST_DATA) + "/ig-menu-stream/graphics/btn" + std::to_string(id) + "_selected.png");
        ASSERT_EQ(source.width, 480u);
        ASSERT_EQ(source.height, 90u);
        for (auto [px, py] : {std::pair{240u, 45u}, std::pair{100u, 45u}, std::pair{20u, 20u}}) {
            std::array<uint8_t, 4> want = source.at(px, py);
            // The canvas is one array of 1920-pixel rows, and button id starts at column 720, row
            // 500 + 120 * id. For button 1 and probe (100, 45) that is row 665, column 820, hence
            // index 665 * 1920 + 820 = 1277620.
            uint32_t got = canvas.pixels[std::size_t(120 * id + 500 + py) * 1920 + 720 + px];
            // Canvas pixels are packed with alpha in the top byte, then red, green and blue. They
            // are put into the PNG's order here, with alpha last, so that c means the same channel
            // on both sides.
            int channels[4] = {int(got >> 16 & 0xFF), int(got >> 8 & 0xFF), int(got & 0xFF), int(got >> 24)};
            // The menu stores its colours as 8-bit YCrCb palette entries, so they cannot match the
            // RGBA source exactly. The tolerance of 12 steps out of 255 leaves room for that
            // rounding but not for a wrong palette entry of clearly different colour.
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(channels[c], want[c], 12) << "pixel " << px << "," << py << " channel " << c;
        }
    }
    EXPECT_EQ(canvas.pixels[std::size_t(100) * 1920 + 100] >> 24, 0u);  // outside the buttons
    TMDGraphicsRenderer::Picture normal;
    ASSERT_TRUE(TMDGraphicsRenderer::renderPage(*page, TMDGraphicsRenderer::ButtonState::normal, 1920, 1080, &normal, &error));
    // Without this the test could pass with a renderer that ignores the requested state and draws
    // the selected pictures each time.
    EXPECT_NE(normal.pixels, canvas.pixels);
}

TEST_F(TMDIGStreamTest, StreamFilesWithoutAWholeMenuGiveTheClipError) {
    std::vector<uint8_t> file = readTestFile("ig-menu-stream/menu.m2ts");
    // An aligned unit is 32 packets of 192 bytes, 6144 in all. Dropping the last 192 bytes leaves
    // a broken unit, while the zeroed and the shortened file are whole units and so get past a
    // pure length check.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"not whole aligned units", std::vector<uint8_t>(file.begin(), file.end() - 192)},
        {"no interactive graphics packets", std::vector<uint8_t>(6144, 0)},
        {"cut before the end segment", std::vector<uint8_t>(file.begin(), file.begin() + 6144)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        MemoryDataProducer producer(bytes);
        TMBErrorRef error;
        // Whatever the cause, the result is a null stream and one message that carries the clip
        // number. Callers can rely on the error being set whenever the stream is null.
        EXPECT_FALSE(TMDIGStreamReader::igStreamForClipNumber(3, producer, nullptr, &error, root.get()));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), TMDObjectsStrings::table().format(TMDObjectsMessage::igStreamUnreadable, 3));
    }
}

// The content decodes a clip's menu stream; the clip holds it (and other decoded streams) under
// their PIDs, and each stream names its clip.
TEST_F(TMDIGStreamTest, ContentDecodesTheMenuStreamItsClipHolds) {
    TMBRef<TMDContent> content = TMDContent::contentWithRootObject(root.get());
    TMBRef<TMDClipInfoFile> clipInfo = TMDClipInfoFile::clipInfoFileWithRootObject(root.get());
    content->mutableClipInfos()->setObject(clipInfo, TMBValue(3u));
    MemoryDataProducer producer(readTestFile("ig-menu-stream/menu.m2ts"));
    TMBErrorRef error;
    TMBRef<TMDIGStream> stream = content->igStreamForClipNumber(3, producer, nullptr, &error);
    ASSERT_TRUE(stream) << (error ? error->localizedDescription() : "");
    EXPECT_EQ(stream->igEpochAtIndex(0)->objectInPagesAtIndex(0)->countOfButtons(), 3u);
    // Decoding returns the stream without storing it in the clip. The clip finds it only after the
    // caller has put it among the elementary streams.
    EXPECT_FALSE(clipInfo->igStream());
    TMBRef<TMDPGStream> subtitles = TMDPGStream::streamWithRootObject(root.get());
    clipInfo->mutableElementaryStreams()->setObject(subtitles, TMBValue(TMDPGStream::streamPid));
    // A subtitle stream held under its own PID must not be taken for the menu stream.
    EXPECT_FALSE(clipInfo->igStream());
    // Storing the stream links both ways: igStream() finds it under its PID, and the stream's
    // clipInfo() names the clip. Removing it below must clear the back link too, although the
    // stream lives on through the local reference.
    clipInfo->mutableElementaryStreams()->setObject(stream, TMBValue(TMDIGStream::streamPid));
    EXPECT_EQ(clipInfo->igStream(), stream);
    EXPECT_EQ(stream->clipInfo(), clipInfo);
    EXPECT_EQ(subtitles->clipInfo(), clipInfo);
    clipInfo->mutableElementaryStreams()->removeObjectForKey(TMBValue(TMDIGStream::streamPid));
    EXPECT_FALSE(stream->clipInfo());

    // No clip info was stored for clip 4, and the data holds only zeros. The message has to carry
    // the number asked for, 4, and not that of the earlier clip.
    MemoryDataProducer empty(std::vector<uint8_t>(6144, 0));
    EXPECT_FALSE(content->igStreamForClipNumber(4, empty, nullptr, &error));
    EXPECT_EQ(error->localizedDescription(), TMDObjectsStrings::table().format(TMDObjectsMessage::igStreamUnreadable, 4));
}

// Synthetic display sets.

TMBValue dict(std::initializer_list<std::pair<const char*, TMBValue>> entries) {
    // Starts as an empty dictionary, not a default value, since set() adds keys. A key given twice
    // goes through set() twice, in list order.
    TMBValue d{TMBValue::Dictionary{}};
    for (const auto& [key, value] : entries) d.set(key, value);
    return d;
}
// Gives the plist numbers built with it one integer type, whatever the width of the argument.
TMBValue u(uint64_t v) { return TMBValue(static_cast<unsigned long long>(v)); }

// Builds a segment from its decoded fields instead of from stream bytes. The display set rules can
// so be tested one at a time, but the segments have no positions in a file.
TMDGraphicsSegmentRef segmentWithPlist(const TMBValue& plist) {
    TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
    segment->setSegmentPlist(plist);
    return segment;
}

// An entry is five bytes: its index, then Y, Cr, Cb and T. {2, 16, 128, 128, 128} thus sets entry
// 2 to Y 16 and T 128. The decoding time is set equal to the presentation time.
TMDGraphicsSegmentRef palette(uint32_t id, uint32_t version, TMBValue::Bytes entries, uint64_t pts = 0) {
    return segmentWithPlist(dict({{Segment::typeKey, u(Segment::paletteDefinition)}, {Segment::ptsKey, u(pts)}, {Segment::dtsKey, u(pts)},
                                  {Segment::paletteIDKey, u(id)}, {Segment::paletteVersionKey, u(version)},
                                  {Segment::paletteEntriesKey, TMBValue(std::move(entries))}}));
}

// 2 × 1 pixels; the coded pixels are two of palette entry 1, then end of row, unless given.
TMDGraphicsSegmentRef object(uint32_t id, uint32_t version = 0, TMBValue::Bytes pixels = {1, 1, 0, 0}) {
    return segmentWithPlist(dict({{Segment::typeKey, u(Segment::objectDefinition)}, {Segment::ptsKey, u(0)}, {Segment::dtsKey, u(0)},
                                  {Segment::objectIDKey, u(id)}, {Segment::objectVersionKey, u(version)}, {Segment::objectXSizeKey, u(2)},
                                  {Segment::objectYSizeKey, u(1)}, {Segment::objectDataKey, TMBValue(std::move(pixels))}}));
}

// Only the normal state has objects; 0xFFFF marks the selected and activated states as having
// none. All four neighbours are the button itself, so a lone button makes a valid page. Start may
// be greater than end, which plays the objects backwards.
TMBValue button(uint32_t id, uint32_t start, uint32_t end, bool repeats) {
    return dict({{Segment::buttonIDKey, u(id)}, {Segment::buttonXPositionKey, u(10)}, {Segment::buttonYPositionKey, u(20)},
                 {Segment::buttonUpKey, u(id)}, {Segment::buttonDownKey, u(id)}, {Segment::buttonLeftKey, u(id)}, {Segment::buttonRightKey, u(id)},
                 {Segment::buttonNormalStartKey, u(start)}, {Segment::buttonNormalEndKey, u(end)}, {Segment::buttonNormalRepeatsKey, TMBValue(repeats)},
                 {Segment::buttonSelectedStartKey, u(0xFFFF)}, {Segment::buttonSelectedEndKey, u(0xFFFF)},
                 {Segment::buttonActivatedStartKey, u(0xFFFF)}, {Segment::buttonActivatedEndKey, u(0xFFFF)},
                 {Segment::buttonCommandDataKey, TMBValue(TMBValue::Bytes{})}});
}

// All buttons go into a single group, and 0xFFFF stands for no default and no timeout button. The
// page uses palette 0 even when it has no buttons, so a new epoch with such a page must bring that
// palette.
TMBValue page(uint32_t id, uint32_t version, uint32_t divider, TMBValue::Array buttons) {
    TMBValue group = dict({{Segment::groupDefaultButtonIDKey, u(0xFFFF)}, {Segment::groupButtonsKey, TMBValue(std::move(buttons))}});
    return dict({{Segment::pageIDKey, u(id)}, {Segment::pageVersionKey, u(version)}, {Segment::pageFrameRateDividerKey, u(divider)},
                 {Segment::pageDefaultButtonIDKey, u(0xFFFF)}, {Segment::pageTimeoutButtonIDKey, u(0xFFFF)}, {Segment::pagePaletteIDKey, u(0)},
                 {Segment::pageButtonGroupsKey, TMBValue(TMBValue::Array{group})}});
}

// State 0 is an ordinary update, 1 an acquisition and 2 the start of an epoch. Times count in 90
// kHz ticks, and with the frame rate code 4 used here, 30000/1001, one frame lasts 3003 ticks:
// 90090 is frame 30.
TMDGraphicsSegmentRef composition(uint32_t state, TMBValue::Array pages, uint64_t pts, uint32_t menuType = 1) {
    return segmentWithPlist(dict({{Segment::typeKey, u(Segment::interactiveComposition)}, {Segment::ptsKey, u(pts)}, {Segment::dtsKey, u(pts)},
                                  {Segment::videoXSizeKey, u(1920)}, {Segment::videoYSizeKey, u(1080)}, {Segment::videoFrameRateKey, u(4)},
                                  {Segment::compositionStateKey, u(state)}, {Segment::menuTypeKey, u(menuType)},
                                  {Segment::pagesKey, TMBValue(std::move(pages))}}));
}

// Palette entry 1 as opaque white, the entry that the default object pixels use.
const TMBValue::Bytes oneEntry = {1, 235, 128, 128, 255};

// A first display set: epoch start with objects 3, 4, 5, palette 0 and one page of one button.
TMDIGStream::DisplaySet firstSet(uint32_t divider = 2, uint32_t start = 5, uint32_t end = 3) {
    // The composition has to come first, as an object ahead of it makes a set invalid. By default
    // the button runs from object 5 down to 3 and shows each for two frames.
    return {composition(2, {page(0, 0, divider, {button(0, start, end, true)})}, 90090), object(3), object(4), object(5),
            palette(0, 0, oneEntry)};
}

TEST_F(TMDIGStreamTest, ButtonAnimationsStepThroughTheirObjects) {
    TMBRef<TMDIGStream> stream = TMDIGStream::streamWithDisplaySet(firstSet(), root.get());
    ASSERT_TRUE(stream);
    // An empty set marks the end of the input. The tests that look at epochs append it first, so
    // that the last epoch is complete.
    ASSERT_TRUE(stream->appendDisplaySet({}));
    TMBRef<TMDIGEpoch> epoch = stream->igEpochAtIndex(0);
    EXPECT_EQ(epoch->inStreamTimeIndex(), 30u);  // 1.001 s at 30000/1001
    EXPECT_FALSE(epoch->menuTypeSourceRange());  // built without stream positions
    TMBRef<TMDIGButton> b = epoch->objectInPagesAtIndex(0)->buttonWithID(0);
    EXPECT_TRUE(b->shouldNormalRepeat());
    TMBRef<TMDGraphicsTimeline> animation = b->normalAnimation();
    ASSERT_EQ(animation->countOfSteps(), 3u);
    // With divider 2 each object stays for two frames, so step i covers 2i to 2i + 2, counted from
    // the start of the animation. The frame rolls are in the order the objects were defined, 3, 4,
    // 5, hence step 0 with object 5 matches roll 2.
    for (uint32_t i = 0; i < 3; ++i) {
        TMBRef<TMDGraphicsCut> cut = animation->objectInStepsAtIndex(i)->objectInCutsAtIndex(0);
        EXPECT_EQ(cut->inTimeIndex(), 2 * i);
        EXPECT_EQ(cut->outTimeIndex(), 2 * i + 2);
        EXPECT_EQ(cut->graphicsFrame(), epoch->objectInFrameRollsAtIndex(2 - i)->lastFrame());  // objects 5, 4, 3
    }
    EXPECT_EQ(animation->inTimeIndex(), 0u);
    EXPECT_EQ(animation->outTimeIndex(), 6u);
    // A state without objects gives an empty animation, not a null one, so its steps can be
    // counted without a check.
    EXPECT_EQ(b->selectedAnimation()->countOfSteps(), 0u);

    // firstSet asks for repetition in the button data, so the false below comes from the single
    // object and not from the flag. With divider 0 the one object still makes a step.
    TMBRef<TMDIGStream> still = TMDIGStream::streamWithDisplaySet(firstSet(0, 4, 4), root.get());
    ASSERT_TRUE(still);
    ASSERT_TRUE(still->appendDisplaySet({}));
    TMBRef<TMDIGButton> s = still->igEpochAtIndex(0)->objectInPagesAtIndex(0)->buttonWithID(0);
    EXPECT_FALSE(s->shouldNormalRepeat());  // start equals end
    EXPECT_EQ(s->normalAnimation()->countOfSteps(), 1u);
}

// Each case adds one set to a stream that already holds firstSet, where page 0 and palette 0 are
// both at version 0. Apart from the detail it names, a refused case should be valid, or it would
// prove nothing about its rule.
TEST_F(TMDIGStreamTest, DisplaySetRulesRefuseInvalidSets) {
    using Set = TMDIGStream::DisplaySet;
    struct Case {
        const char* name;
        Set next;
        bool accepted;
    };
    // Time 180180 lies after the 90090 of firstSet. The composition is placed ahead of the extra
    // segments, as the order rule demands.
    auto update = [](uint32_t state, TMBValue::Array pages, Set more = {}) {
        Set set = {composition(state, std::move(pages), 180180)};
        set.insert(set.end(), more.begin(), more.end());
        return set;
    };
    // A version may repeat, which skips the content, or rise by one; 0 to 2 is refused. The
    // duplicate button case therefore uses page version 1, since an unchanged page would be
    // skipped. Sets with state 2 start afresh and bring their own objects and palette. The default
    // object is 2 × 1: 0, 0x83, 1 codes three pixels for a row of two, and 1, 1, 0, 0, 1 goes on
    // after the only row has ended.
    std::vector<Case> cases = {
        {"same page version is skipped", update(0, {page(0, 0, 2, {button(0, 5, 3, true)})}), true},
        {"next page version", update(0, {page(0, 1, 2, {button(0, 5, 3, true)})}), true},
        {"page version + 2", update(0, {page(0, 2, 2, {button(0, 5, 3, true)})}), false},
        {"acquisition with another page count", update(1, {}), false},
        {"page id not its position", update(0, {page(1, 0, 2, {button(0, 5, 3, true)})}), false},
        {"palette repeating its version", update(0, {page(0, 0, 2, {})}, {palette(0, 0, oneEntry)}), true},
        {"palette skipping a version", update(0, {page(0, 0, 2, {})}, {palette(0, 2, oneEntry)}), false},
        {"palette entry 255", update(0, {page(0, 0, 2, {})}, {palette(0, 1, {255, 1, 2, 3, 4})}), false},
        {"window definition", update(0, {page(0, 0, 2, {})}, {segmentWithPlist(dict({{Segment::typeKey, u(Segment::windowDefinition)}}))}), false},
        {"second composition", update(0, {page(0, 0, 2, {})}, {composition(0, {}, 0)}), false},
        {"object before the composition", Set{object(7), composition(0, {page(0, 0, 2, {})}, 0)}, false},
        {"duplicate object id", Set{composition(2, {page(0, 0, 2, {})}, 270270), object(1), object(1), palette(0, 0, oneEntry)}, false},
        {"object version 1", Set{composition(2, {page(0, 0, 2, {})}, 270270), object(1, 1), palette(0, 0, oneEntry)}, false},
        {"object run past its row end", Set{composition(2, {page(0, 0, 2, {})}, 270270), object(1, 0, {0, 0x83, 1}), palette(0, 0, oneEntry)}, false},
        {"object row below its height", Set{composition(2, {page(0, 0, 2, {})}, 270270), object(1, 0, {1, 1, 0, 0, 1}), palette(0, 0, oneEntry)}, false},
        {"button object missing", Set{composition(2, {page(0, 0, 2, {button(0, 8, 8, false)})}, 270270), object(1), palette(0, 0, oneEntry)}, false},
        {"duplicate button id", update(0, {page(0, 1, 0, {button(0, 5, 5, false), button(0, 4, 4, false)})}), false},
        {"page palette missing", Set{composition(2, {page(0, 0, 2, {})}, 270270), object(1)}, false},
        {"new epoch", Set{composition(2, {page(0, 0, 2, {})}, 270270), object(1), palette(0, 0, oneEntry)}, true},
        {"new epoch before the last one", Set{composition(2, {page(0, 0, 2, {})}, 0), object(1), palette(0, 0, oneEntry)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a stream of its own, because a refused set stops decoding for good:
        // afterwards even the empty closing set is refused.
        TMBRef<TMDIGStream> stream = TMDIGStream::streamWithDisplaySet(firstSet(), root.get());
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->appendDisplaySet(c.next), c.accepted);
        EXPECT_EQ(stream->isDecoding(), c.accepted);
        if (!c.accepted) { EXPECT_FALSE(stream->appendDisplaySet({})); }
    }
}

// Builds an epoch at 90090, an acquisition at 180180 and a second epoch at 270270, that is at
// frames 30, 60 and 90 of the stream.
TEST_F(TMDIGStreamTest, UpdatesAndPaletteVersionsAccumulate) {
    TMBRef<TMDIGStream> stream = TMDIGStream::streamWithDisplaySet(firstSet(), root.get());
    // The acquisition repeats no objects, so its button is resolved with objects 3 to 5 from the
    // start of the epoch. The palette brings only entry 2 and must keep entry 1 from version 0.
    ASSERT_TRUE(stream->appendDisplaySet({composition(1, {page(0, 1, 2, {button(0, 5, 3, true)})}, 180180),
                                          palette(0, 1, {2, 16, 128, 128, 128})}));
    // Palette 0 is back at version 0 although the epoch before had reached 1, so version counting
    // starts anew with each epoch. The page has no buttons and so needs no objects.
    ASSERT_TRUE(stream->appendDisplaySet({composition(2, {page(0, 0, 0, {})}, 270270), palette(0, 0, oneEntry)}));
    ASSERT_TRUE(stream->appendDisplaySet({}));
    ASSERT_EQ(stream->countOfEpochs(), 2u);
    TMBRef<TMDIGEpoch> first = stream->igEpochAtIndex(0);
    ASSERT_EQ(first->countOfUpdates(), 1u);
    TMBRef<TMDIGUpdate> update = first->objectInUpdatesAtIndex(0);
    EXPECT_TRUE(update->shouldAcquire());
    // Update times count from the start of their epoch: (180180 - 90090) / 3003 = 30. The epoch's
    // out index is one frame past that, while its display length reaches to the next epoch:
    // (270270 - 90090) / 3003 = 60.
    EXPECT_EQ(update->inTimeIndex(), 30u);
    EXPECT_EQ(first->outTimeIndex(), 31u);
    EXPECT_EQ(first->displayTimeLength(), 60u);  // closed by the next epoch's DTS
    TMBRef<TMDIGPage> updated = update->pages()->objectForKeyAs<TMDIGPage>(TMBValue(0u));
    ASSERT_TRUE(updated);
    TMBRef<TMDGraphicsPalette> palette = updated->palette();
    // The count is the highest index in use plus one, so it includes entry 0, which neither
    // version set.
    EXPECT_EQ(palette->entryCount(), 3u);  // entries 1 and 2 over the first version
    EXPECT_EQ(palette->yCrCbTComponentsAtIndex(1), (TMDGraphicsPalette::YCrCbT{235, 128, 128, 255}));
    EXPECT_EQ(palette->yCrCbTComponentsAtIndex(2), (TMDGraphicsPalette::YCrCbT{16, 128, 128, 128}));
    // Both versions stay in the roll as separate palettes; the update adds a merged one and does
    // not change the first.
    EXPECT_EQ(first->objectInPaletteRollsAtIndex(0)->countOfPalettes(), 2u);
}

TEST(TMDGraphicsPalette, ConvertsAndGuardsItsEntries) {
    TMBRef<TMDDiscFileTestRoot> root = TMBTransactionRootObject::createRoot<TMDDiscFileTestRoot>();
    TMBRef<TMDGraphicsPalette> palette = TMDGraphicsPalette::paletteWithRootObject(root.get());
    struct Conversion {
        TMDGraphicsPalette::YCrCbT entry;
        TMDGraphicsPalette::ArgbComponents bytes;
        float rgb;
    };
    // Y 16 is black and 235 is white. Y 255 lies above white: the bytes stop at 255, but the float
    // values keep the excess, (255 - 16) / 219 = 239 / 219. T becomes alpha, the first component,
    // which is why the loop below starts at 1.
    for (const Conversion& c : {Conversion{{16, 128, 128, 255}, {255, 0, 0, 0}, 0.0f},
                                Conversion{{235, 128, 128, 255}, {255, 255, 255, 255}, 1.0f},
                                Conversion{{255, 128, 128, 0}, {0, 255, 255, 255}, float(239.0 / 219.0)}}) {
        EXPECT_EQ(TMDGraphicsPalette::argbComponentsFromYCrCbT(c.entry), c.bytes);
        TMDGraphicsPalette::ArgbValues values = TMDGraphicsPalette::argbValuesFromYCrCbT(c.entry);
        for (int k = 1; k < 4; ++k) EXPECT_FLOAT_EQ(values[k], c.rgb);
    }
    // 1020 bytes are 255 entries of four, the largest palette allowed. 1024 would make 256
    // entries, and 6 is no multiple of four. Each entry gives four bytes of components and 16
    // bytes of values, four floats.
    palette->setYCrCbTComponentData(TMBValue::Bytes(1020, 7));
    EXPECT_EQ(palette->entryCount(), 255u);
    EXPECT_EQ(palette->argbComponentData().size(), 255u * 4);
    EXPECT_EQ(palette->argbValueData().size(), 255u * 16);
    EXPECT_EQ(failureMessage([&] { palette->setYCrCbTComponentData(TMBValue::Bytes(1024, 0)); }), "Invalid palette data length");
    EXPECT_EQ(failureMessage([&] { palette->setYCrCbTComponentData(TMBValue::Bytes(6, 0)); }), "Invalid palette data length");
    EXPECT_EQ(failureMessage([&] { palette->yCrCbTComponentsAtIndex(300); }), "Invalid palette index");
    // Shortening the palette does not make higher indexes invalid: index 200 now reads as zeros,
    // whereas 300 fails because no palette can reach that far.
    palette->setEntryCount(10);
    EXPECT_EQ(palette->yCrCbTComponentsAtIndex(200), (TMDGraphicsPalette::YCrCbT{0, 0, 0, 0}));
    EXPECT_EQ(palette->argbComponentsAtIndex(200), (TMDGraphicsPalette::ArgbComponents{0, 0, 0, 0}));
    EXPECT_EQ(failureMessage([&] { palette->setEntryCount(256); }), "Invalid palette entry count");
    palette->setEntryCount(0);
    EXPECT_TRUE(palette->yCrCbTComponentData().empty());
    // Writing at the index equal to the count appends an entry. With a count of 1, index 2 would
    // leave a gap and is refused.
    palette->setYCrCbTComponents({1, 2, 3, 4}, 0);
    EXPECT_EQ(palette->entryCount(), 1u);
    EXPECT_EQ(failureMessage([&] { palette->setYCrCbTComponents({1, 2, 3, 4}, 2); }), "Invalid palette index");
    root->cancelTransaction();
}

TEST(TMDGraphicsTimeline, SpansFoldOverStepsAndScenesJoinCrops) {
    TMBRef<TMDDiscFileTestRoot> root = TMBTransactionRootObject::createRoot<TMDDiscFileTestRoot>();
    TMBRef<TMDGraphicsTimeline> timeline = TMDGraphicsTimeline::timelineWithRootObject(root.get());
    TMBRef<TMDGraphicsScene> scene = TMDGraphicsScene::sceneWithRootObject(root.get());
    EXPECT_EQ(scene->sceneBounds(), TMBRect{});
    // Adds a step with one cut per span and puts the same cuts into the scene. Crops are matched
    // by position, so a cut beyond the end of that list keeps its default crop bounds.
    auto addStep = [&](std::vector<std::pair<uint32_t, uint32_t>> spans, std::vector<TMBRect> crops = {}) {
        TMBRef<TMDIGStep> step = TMDIGStep::stepWithRootObject(root.get());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            TMBRef<TMDIGCut> cut = TMDIGCut::cutWithRootObject(root.get());
            cut->setInTimeIndex(spans[i].first);
            cut->setOutTimeIndex(spans[i].second);
            if (i < crops.size()) cut->setFrameCropBounds(crops[i]);
            step->insertObjectInCutsAtIndex(cut, i);
            scene->insertObjectInCutsAtIndex(cut, scene->countOfCuts());
        }
        timeline->insertObjectInStepsAtIndex(step, timeline->countOfSteps());
    };
    addStep({{0, 3}}, {TMBRect::rectWithX(0, 0, 10, 10)});
    // A step without cuts has no out index, and while it is last the timeline has none either. The
    // next step with cuts gives the timeline an end again, so an empty step in the middle does no
    // lasting harm.
    addStep({});
    EXPECT_EQ(timeline->inTimeIndex(), 0u);
    EXPECT_EQ(timeline->outTimeIndex(), TMBNotFound32);
    addStep({{4, 6}, {5, 5}}, {TMBRect::rectWithX(20, 0, 5, 5)});
    // The last cut of the step ends at 5, but the timeline ends at 6, because the latest end in
    // the step counts and not the end of its last cut.
    EXPECT_EQ(timeline->outTimeIndex(), 6u);
    // The crops cover x 0 to 10 and 20 to 25, with heights 10 and 5. The smallest rectangle around
    // both is 25 × 10, and the cut without a crop adds nothing to it.
    EXPECT_EQ(scene->sceneBounds(), TMBRect::rectWithX(0, 0, 25, 10));
    root->cancelTransaction();
}

TEST(TMDGraphicsRenderer, RunLengthDecodingStaysInsideTheObject) {
    struct Case {
        const char* name;
        std::vector<uint8_t> coded;
        bool valid;
        std::vector<uint8_t> indexes;
    };
    // All cases decode to 4 × 2. In the first, 5 is a single pixel, 0 0x01 one pixel of 0, 0 0x81
    // 9 one of 9, and 0 0 ends the row early, leaving its fourth pixel at 0xFF. Row two has the
    // two-byte lengths: 0 0x40 0x03 gives three of 0, 0 0xC0 0x01 7 one of 7. In the second case
    // 0x85 asks for five pixels in a row of four; in the last, the length's low byte and the
    // colour are absent.
    std::vector<Case> cases = {
        {"every run form", {5, 0, 0x01, 0, 0x81, 9, 0, 0, 0, 0x40, 0x03, 0, 0xC0, 0x01, 7, 0, 0}, true, {5, 0, 9, 0xFF, 0, 0, 0, 7}},
        {"run past the row end", {0, 0x85, 3}, false, {}},
        {"row beyond the height", {1, 0, 0, 1, 0, 0, 1}, false, {}},
        {"cut inside a run", {0, 0xC0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> indexes;
        EXPECT_EQ(TMDGraphicsRenderer::decodeRunLength(c.coded, 4, 2, &indexes), c.valid);
        // The output is compared only on success; after a refusal its content is left open.
        if (c.valid) { EXPECT_EQ(indexes, c.indexes); }
    }
    std::vector<uint8_t> indexes;
    // Neither call has coded data, so the size alone has to be handled: 65535 × 65535 would mean
    // about 4.29 billion indexes, and a width of 0 gives no pixels at all.
    EXPECT_FALSE(TMDGraphicsRenderer::decodeRunLength({}, 65535, 65535, &indexes));
    EXPECT_FALSE(TMDGraphicsRenderer::decodeRunLength({}, 0, 1, &indexes));
}

}  // namespace
