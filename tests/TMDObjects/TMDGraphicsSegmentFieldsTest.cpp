// Typed graphics segment fields: the authored menu read into named fields, data that departs from
// its layout refused with the data byte where it does, and fields written back by the same layouts
// (directly and through their dictionary).
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "TMDGraphicsSegmentLayout.h"
#include "TMDMutableGraphicsSegment.h"
#include "TestFiles.h"

namespace {

using Segment = TMDGraphicsSegment;
using Composition = TMDInteractiveComposition;

// The segments of the authored menu clip, reassembled from its PES packets.
std::vector<TMBRef<Segment>> menuSegments(TestStream& stream) {
    // The clip is read into the caller's stream, because the source ranges in the segments are
    // positions in those bytes and the tests look them up there afterwards.
    stream.bytes = readFile(std::string(TAMBER_TEST_DATA) + "/ig-menu-stream/menu.m2ts");
    std::vector<TMBRef<Segment>> segments;
    for (const TMBRef<TMBPesPacket>& packet : stream.pesPackets()) {
        // While the last segment is incomplete, the next packet has to be one of its fragments;
        // otherwise the packet starts a new segment. EXPECT is used here because ASSERT returns
        // without a value, which a function with a result does not allow.
        if (!segments.empty() && !segments.back()->isComplete())
            EXPECT_TRUE(segments.back()->appendPesPacket(*packet));
        else
            segments.push_back(Segment::segmentFromPesPacket(*packet));
    }
    return segments;
}

// The setters take data that breaks the layout of its type without complaint. The layout is
// checked when the fields are read, and that is what lets the tests below build malformed
// segments.
TMBRef<TMDMutableGraphicsSegment> segmentWithData(uint32_t type, const std::vector<uint8_t>& data) {
    TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
    segment->setSegmentType(type);
    segment->setSegmentData(data);
    return segment;
}

TEST(TMDGraphicsSegmentFields, AuthoredMenuReadsIntoNamedFields) {
    TestStream stream;
    std::vector<TMBRef<Segment>> segments = menuSegments(stream);
    // Fatal on a mismatch, because the segments are indexed from here on.
    ASSERT_EQ(segments.size(), 12u);
    std::optional<Composition> composition = segments[0]->interactiveCompositionFields();
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->descriptor.videoXSize, 1920);
    EXPECT_EQ(composition->descriptor.videoYSize, 1080);
    EXPECT_TRUE(composition->descriptor.startsEpoch());
    EXPECT_EQ(composition->modelByte, 0xC0);
    EXPECT_EQ(composition->menuType, Composition::popUpMenu);
    ASSERT_TRUE(composition->menuTypeSourceRange);
    // The range is a position in the clip, not an offset into the segment's data, so the byte
    // found there must be the model byte itself.
    EXPECT_EQ(stream.bytes[composition->menuTypeSourceRange->location], 0xC0);
    ASSERT_EQ(composition->pages.size(), 1u);
    const Composition::Page& page = composition->pages[0];
    EXPECT_EQ(page.defaultButtonID, 0);
    EXPECT_EQ(page.timeoutButtonID, Composition::noButton);
    ASSERT_EQ(page.buttonGroups.size(), 3u);
    // A command takes 12 bytes. The first two buttons carry one command each, the third carries
    // two, 24 bytes in a row.
    const std::vector<std::vector<uint8_t>> commands = {
        {0x22, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x42, 0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
        {0x50, 0x40, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0x21, 0x81, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}};
    for (uint16_t id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        ASSERT_EQ(page.buttonGroups[id].buttons.size(), 1u);
        const Composition::Button& button = page.buttonGroups[id].buttons[0];
        EXPECT_EQ(button.buttonID, id);
        EXPECT_EQ(button.xPosition, 720);
        // The buttons stand 120 apart: 500, 620 and 740.
        EXPECT_EQ(button.yPosition, 500 + 120 * id);
        // Up and down wrap around the three buttons: from button 0, up leads to 2 and down to 1;
        // from button 2, down leads back to 0. Left and right stay on the same button.
        EXPECT_EQ(button.upButtonID, (id + 2) % 3);
        EXPECT_EQ(button.downButtonID, (id + 1) % 3);
        EXPECT_EQ(button.leftButtonID, id);
        EXPECT_EQ(button.rightButtonID, id);
        EXPECT_EQ(button.commandData, commands[id]);
        ASSERT_TRUE(button.commandSourceRanges);
        // The ranges are followed back into the clip, so this fails if the positions drift from
        // the decoded bytes even when the decoded bytes are right.
        EXPECT_EQ(stream.bytesAt(*button.commandSourceRanges), commands[id]);
    }
    std::optional<TMDGraphicsPaletteDefinition> palette = segments[1]->paletteDefinitionFields();
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->entries.size() % TMDGraphicsPaletteDefinition::entryByteLength, 0u);
    std::optional<TMDGraphicsObjectDefinition> object = segments[2]->objectDefinitionFields();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->xSize, 480);
    EXPECT_EQ(object->ySize, 90);
    EXPECT_FALSE(object->objectData.empty());
    TMBErrorRef error;
    // Asking for the fields of another type gives no value, and an error that names both the
    // actual and the requested type.
    EXPECT_FALSE(segments[1]->objectDefinitionFields(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "The segment's type is palette definition, not object definition.");
}

TEST(TMDGraphicsSegmentFields, DataThatDepartsFromItsLayoutNamesTheByte) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
        const char* message;
    };
    // A presentation composition of one object that claims to be cropped but ends before its crop.
    std::vector<uint8_t> croppedCutShort = {0x07, 0x80, 0x04, 0x38, 0x40, 0, 1, 0x80, 0, 0, 1, 0, 2, 0, 0x80, 0, 10, 0, 20};
    // The byte in each message is where decoding stops. One window takes 9 bytes after the count
    // byte, so the second would start at byte 10. The cropped object ends with its position at
    // byte 18, so the two-byte crop position is missed at 19. When a length field disagrees, the
    // message names the field's first byte: 4 in an object definition, where 12 - 7 = 5 bytes
    // follow, and 9 in an interactive composition.
    std::vector<Case> cases = {
        {"window definition of two windows holding one", Segment::windowDefinition, {2, 0, 0, 1, 0, 2, 0, 3, 0, 4},
         "The window definition cannot be decoded at data byte 10: the data ends where 1 more bytes are needed."},
        {"crop of a composition object cut short", Segment::presentationComposition, croppedCutShort,
         "The presentation composition cannot be decoded at data byte 19: the data ends where 2 more bytes are needed."},
        {"object data length disagreeing", Segment::objectDefinition, {0, 1, 0, 0xC0, 0, 0, 9, 0, 1, 0, 1, 0},
         "The object definition cannot be decoded at data byte 4: its length field says 9 bytes follow, but 5 do."},
        {"composition length disagreeing", Segment::interactiveComposition, {7, 0x80, 4, 0x38, 0x40, 0, 1, 0x80, 0xC0, 0, 0, 2, 0x80},
         "The interactive composition cannot be decoded at data byte 9: its length field says 2 bytes follow, but 1 do."},
        {"end of display set with data", Segment::endOfDisplaySet, {0},
         "The end of display set segment cannot be decoded at data byte 0: an end of display set has no data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMBRef<TMDMutableGraphicsSegment> segment = segmentWithData(c.type, c.data);
        TMBErrorRef error;
        EXPECT_FALSE(segment->segmentFields(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), c.message);
        // The dictionary is refused along with the fields; it is none rather than partly filled.
        EXPECT_TRUE(segment->segmentPlist().isNone());
    }
    // Descriptor 0x80 marks a first fragment that is not the last, and 2 of the 14 announced bytes
    // are present. The segment is created, but reading its fields reports the missing fragments
    // instead of a data byte.
    TMBRef<Segment> pending = Segment::segmentFromPesPacket(*pesPacket(segmentBytes(0x15, {0, 1, 0, 0x80, 0, 0, 14, 0, 4})));
    ASSERT_TRUE(pending);
    TMBErrorRef error;
    EXPECT_FALSE(pending->segmentFields(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "The object definition is not complete: fragments of it are missing.");
}

// A menu composition using every part of the layout: a multiplexed menu with time-outs, in-effects
// with a cropped object, two button groups.
Composition richComposition() {
    Composition composition;
    composition.descriptor = {1920, 1080, 4, 7, TMDGraphicsCompositionDescriptor::epochStart};
    composition.menuType = Composition::multiplexedMenu;
    // Needs 40 bits; cut to 32 it would read back as 1, so a lost high byte shows.
    composition.displayTimeout = 0xFF00000001ull;
    composition.interactionTimeout = 2;
    // Fills three bytes with different values, so a swapped or dropped byte shows.
    composition.pageTimeout = 0x123456;
    Composition::Page page;
    // The highest and lowest of the 64 bits are set, which exposes a mask that is shortened or
    // shifted.
    page.userOpMask = 0x8000000000000001ull;
    page.frameRateDivider = 2;
    page.defaultButtonID = 1;
    TMDGraphicsCompositionObject object{4, 0, true, false, 11, 22, 1, 2, 30, 4};
    // One window with ID 0, no less than the one the cropped object names, and one effect of
    // duration 90000 that shows this object.
    page.inEffects = {{{0, 10, 20, 300, 40}}, {{90000, 0, {object}}}};
    Composition::Button button;
    button.buttonID = 1;
    button.autoActivates = true;
    button.normalStartID = button.normalEndID = 3;
    button.selectedRepeats = true;
    button.commandData = {0x50, 0x40, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The second group has no buttons and no default button, which covers the empty list.
    page.buttonGroups = {{1, {button}}, {Composition::noButton, {}}};
    composition.pages = {page};
    return composition;
}

TEST(TMDGraphicsSegmentFields, FieldsWrittenBackReadTheSameDirectlyAndThroughTheirDictionary) {
    TMDPresentationComposition subtitles{{1920, 1080, 4, 1, 0}, true, 3, {{4, 1, false, true, 11, 22}}};
    TMDGraphicsObjectDefinition object{7, 0, 2, 1, {1, 2, 0, 0}};
    std::vector<TMDGraphicsSegmentFields> cases = {
        TMDGraphicsEndOfDisplaySet{},
        TMDGraphicsPaletteDefinition{3, 1, {0, 16, 128, 128, 255, 1, 235, 128, 128, 0}},
        object,
        TMDGraphicsWindowDefinition{{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}},
        subtitles,
        richComposition(),
    };
    for (const TMDGraphicsSegmentFields& fields : cases) {
        SCOPED_TRACE(fields.index());
        TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
        ASSERT_TRUE(segment->setSegmentFields(fields));
        // Writing the fields also sets the segment's type, which must be the one the layout gives
        // for that kind of fields.
        EXPECT_EQ(segment->segmentType(), TMDGraphicsSegmentLayout::segmentType(fields));
        std::optional<TMDGraphicsSegmentFields> read = segment->segmentFields();
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == fields);
        TMBRef<TMDMutableGraphicsSegment> fromDictionary = TMDMutableGraphicsSegment::segment();
        ASSERT_TRUE(fromDictionary->encodeSegmentDataFromDictionary(segment->segmentPlist()));
        // The second route goes from fields to data to dictionary and back to data. Comparing the
        // bytes shows a field that the dictionary loses or rounds. Spans have no equality
        // operator, hence the range comparison.
        EXPECT_TRUE(std::ranges::equal(fromDictionary->segmentData(), segment->segmentData()));
    }
}

TEST(TMDGraphicsSegmentFields, FieldsThatDoNotFitAreNotWritten) {
    // Each case starts from the composition the previous test writes successfully, so its single
    // change is what causes the refusal.
    Composition menuType = richComposition();
    menuType.menuType = 3;
    Composition frameRate = richComposition();
    // One more than four bits can hold.
    frameRate.descriptor.videoFrameRate = 16;
    Composition commands = richComposition();
    // Makes 13 bytes, which is no longer a whole number of 12-byte commands.
    commands.pages[0].buttonGroups[0].buttons[0].commandData.push_back(0);
    Composition duration = richComposition();
    // One more than 24 bits can hold.
    duration.pages[0].inEffects.effects[0].duration = 0x1000000;
    // The window count is a single byte, so 255 is the most it can state.
    TMDGraphicsWindowDefinition windows{std::vector<TMDGraphicsWindow>(256)};
    for (const TMDGraphicsSegmentFields& fields : std::vector<TMDGraphicsSegmentFields>{menuType, frameRate, commands, duration, windows}) {
        SCOPED_TRACE(fields.index());
        TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
        EXPECT_FALSE(segment->setSegmentFields(fields));
        // A refused write leaves the segment as it was created: an end of display set with no
        // data. Neither type nor data may be changed before all the fields are known to fit.
        EXPECT_EQ(segment->segmentType(), Segment::endOfDisplaySet);
        EXPECT_TRUE(segment->segmentData().empty());
    }
}

}  // namespace
