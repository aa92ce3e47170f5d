// Graphics segments: reassembly from PES packets with stream positions, decoding and encoding of
// the segment dictionaries, PES production, and the third-party menu stream.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "GraphicsTestSupport.h"
#include "TMDGraphicsSegment.h"
#include "TMDMutableGraphicsSegment.h"
#include "TestFiles.h"

namespace {

using Segment = TMDGraphicsSegment;

std::vector<uint8_t> readFixture(const std::string& name) {
    return readFile(std::string(TAMBER_TEST_DATA) + "/ig-menu-stream/" + name);
}

// Object definition data: id, version, descriptor, 24-bit length, width, height, pixels.
std::vector<uint8_t> objectData(uint16_t id, uint8_t descriptor, uint32_t objectLength, const std::vector<uint8_t>& rest) {
    // The length is passed separately from the bytes that follow it, so a test can state a wrong
    // one. A correct length counts width, height and pixels but not the seven bytes built here:
    // 100 pixel bytes give 104. In the descriptor, 0x80 marks the first fragment, 0x40 the last,
    // and 0xC0 an object in one piece.
    std::vector<uint8_t> d = {uint8_t(id >> 8), uint8_t(id), 0, descriptor, uint8_t(objectLength >> 16),
                              uint8_t(objectLength >> 8), uint8_t(objectLength)};
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

std::vector<uint8_t> counting(std::size_t length, uint8_t start) {
    std::vector<uint8_t> v(length);
    // The cast wraps at 256. Since 7 shares no factor with 256, a value comes back after 256 bytes
    // and not earlier, so fragments that are swapped, repeated or shifted by less than that change
    // the result. Starting at 3 the bytes run 3, 10, 17.
    for (std::size_t i = 0; i < length; ++i) v[i] = uint8_t(start + i * 7);
    return v;
}

TMBValue dict(std::initializer_list<std::pair<const char*, TMBValue>> entries) {
    // Starts from an explicit empty dictionary, so that a call without entries would still give a
    // dictionary.
    TMBValue d{TMBValue::Dictionary{}};
    for (const auto& [key, value] : entries) d.set(key, value);
    return d;
}

// The width of uint64_t is fixed but its underlying type differs between platforms; the cast makes
// the same constructor apply on each.
TMBValue unsignedValue(uint64_t v) { return TMBValue(static_cast<unsigned long long>(v)); }

// An interactive composition with one page, one group and two buttons (the second without commands).
TMBValue compositionPlist(unsigned menuType) {
    // Two commands of 12 bytes each.
    TMBValue commands = TMBValue(TMBValue::Bytes{0x50, 0x40, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1,
                                                 0x21, 0x81, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0});
    // Each button uses three consecutive object IDs for its normal, selected and activated states:
    // 0, 1, 2 for button 0 and 3, 4, 5 for button 1. Up and down lead to the other button through
    // 1 - id, which holds for IDs 0 and 1; a larger unsigned ID would wrap around.
    auto button = [&](unsigned id, TMBValue commandData) {
        return dict({{Segment::buttonIDKey, unsignedValue(id)}, {Segment::buttonUserOpButtonNumberKey, unsignedValue(id + 1)},
                     {Segment::buttonAutoActivatesKey, TMBValue(id == 1)}, {Segment::buttonXPositionKey, unsignedValue(720)},
                     {Segment::buttonYPositionKey, unsignedValue(500 + 120 * id)}, {Segment::buttonUpKey, unsignedValue(1 - id)},
                     {Segment::buttonDownKey, unsignedValue(1 - id)}, {Segment::buttonLeftKey, unsignedValue(id)},
                     {Segment::buttonRightKey, unsignedValue(id)}, {Segment::buttonNormalStartKey, unsignedValue(3 * id)},
                     {Segment::buttonNormalEndKey, unsignedValue(3 * id)}, {Segment::buttonNormalRepeatsKey, TMBValue(false)},
                     {Segment::buttonSelectedSoundKey, unsignedValue(255)}, {Segment::buttonSelectedStartKey, unsignedValue(3 * id + 1)},
                     {Segment::buttonSelectedEndKey, unsignedValue(3 * id + 1)}, {Segment::buttonSelectedRepeatsKey, TMBValue(true)},
                     {Segment::buttonActivatedSoundKey, unsignedValue(255)}, {Segment::buttonActivatedStartKey, unsignedValue(3 * id + 2)},
                     {Segment::buttonActivatedEndKey, unsignedValue(3 * id + 2)}, {Segment::buttonCommandDataKey, commandData}});
    };
    TMBValue window = dict({{Segment::windowIDKey, unsignedValue(0)}, {Segment::windowXPositionKey, unsignedValue(10)},
                            {Segment::windowYPositionKey, unsignedValue(20)}, {Segment::windowXSizeKey, unsignedValue(300)},
                            {Segment::windowYSizeKey, unsignedValue(40)}});
    // The four crop entries are present because the object is cropped. An object that is not
    // cropped has to leave them out to compare equal after decoding, as in the presentation
    // composition further down.
    TMBValue croppedObject = dict({{Segment::compositionObjectIDKey, unsignedValue(4)}, {Segment::compositionWindowIDKey, unsignedValue(0)},
                                   {Segment::compositionCroppedKey, TMBValue(true)}, {Segment::compositionForcedOnKey, TMBValue(false)},
                                   {Segment::compositionXPositionKey, unsignedValue(11)}, {Segment::compositionYPositionKey, unsignedValue(22)},
                                   {Segment::compositionCropXPositionKey, unsignedValue(1)}, {Segment::compositionCropYPositionKey, unsignedValue(2)},
                                   {Segment::compositionCropXSizeKey, unsignedValue(30)}, {Segment::compositionCropYSizeKey, unsignedValue(4)}});
    TMBValue step = dict({{Segment::effectDurationKey, unsignedValue(90000)}, {Segment::effectPaletteIDKey, unsignedValue(0)},
                          {Segment::effectCompositionObjectsKey, TMBValue(TMBValue::Array{croppedObject})}});
    TMBValue inEffects = dict({{Segment::effectWindowsKey, TMBValue(TMBValue::Array{window})},
                               {Segment::effectStepsKey, TMBValue(TMBValue::Array{step})}});
    // Empty arrays rather than missing keys, because decoding gives both arrays even when there
    // are no effects and the dictionaries are compared whole.
    TMBValue noEffects = dict({{Segment::effectWindowsKey, TMBValue(TMBValue::Array{})},
                               {Segment::effectStepsKey, TMBValue(TMBValue::Array{})}});
    TMBValue group = dict({{Segment::groupDefaultButtonIDKey, unsignedValue(0)},
                           {Segment::groupButtonsKey, TMBValue(TMBValue::Array{button(0, commands), button(1, TMBValue(TMBValue::Bytes{}))})}});
    TMBValue page = dict({{Segment::pageIDKey, unsignedValue(0)}, {Segment::pageVersionKey, unsignedValue(0)},
                          {Segment::pageUserOpMaskKey, unsignedValue(0x8000000000000001ull)}, {Segment::pageInEffectsKey, inEffects},
                          {Segment::pageOutEffectsKey, noEffects}, {Segment::pageFrameRateDividerKey, unsignedValue(2)},
                          {Segment::pageDefaultButtonIDKey, unsignedValue(0)}, {Segment::pageTimeoutButtonIDKey, unsignedValue(0xFFFF)},
                          {Segment::pagePaletteIDKey, unsignedValue(0)}, {Segment::pageButtonGroupsKey, TMBValue(TMBValue::Array{group})}});
    // The timestamps are those the test packets carry, 900 and 450, since a decoded segment takes
    // them from its PES packet and not from its data. The model byte has to match the menu type
    // for the same comparison: 0x00, 0x80 and 0xC0 for types 0, 1 and 2.
    TMBValue plist = dict({{Segment::typeKey, unsignedValue(Segment::interactiveComposition)}, {Segment::ptsKey, unsignedValue(900)},
                           {Segment::dtsKey, unsignedValue(450)}, {Segment::videoXSizeKey, unsignedValue(1920)},
                           {Segment::videoYSizeKey, unsignedValue(1080)}, {Segment::videoFrameRateKey, unsignedValue(1)},
                           {Segment::compositionNumberKey, unsignedValue(7)}, {Segment::compositionStateKey, unsignedValue(2)},
                           {Segment::menuTypeKey, unsignedValue(menuType)}, {Segment::modelByteKey, unsignedValue(menuType == 2 ? 0xC0 : menuType == 1 ? 0x80 : 0)},
                           {Segment::pageTimeoutKey, unsignedValue(0x123456)}, {Segment::pagesKey, TMBValue(TMBValue::Array{page})}});
    // Decoding gives these two time-outs for menu type 0 alone, so adding them for the other types
    // would break the round trip. The display time-out needs 40 bits, which shows whether its high
    // byte survives.
    if (menuType == 0) {
        plist.set(Segment::displayTimeoutKey, unsignedValue(0xFF00000001ull));
        plist.set(Segment::interactionTimeoutKey, unsignedValue(2));
    }
    return plist;
}

std::vector<uint8_t> encoded(const TMBValue& plist) {
    TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
    segment->setSegmentPlist(plist);
    std::span<const uint8_t> data = segment->segmentData();
    // Copies the bytes out, because the span views data of a segment that is released on return.
    return std::vector<uint8_t>(data.begin(), data.end());
}

TEST(TMDGraphicsSegment, ObjectOverThreePesPacketsReassemblesWithStreamPositions) {
    std::vector<uint8_t> pixels = counting(400, 3);
    // The length covers the whole object, 4 bytes of width and height plus 400 pixel bytes,
    // although the first fragment holds just 100 of them.
    uint32_t objectLength = 4 + uint32_t(pixels.size());
    std::vector<uint8_t> firstRest = {0x01, 0xE0, 0x00, 0x5A};  // width 480, height 90
    firstRest.insert(firstRest.end(), pixels.begin(), pixels.begin() + 100);
    std::vector<uint8_t> middle(pixels.begin() + 100, pixels.begin() + 300);
    std::vector<uint8_t> last(pixels.begin() + 300, pixels.end());
    TestStream stream;
    stream.addPesPacket(*pesPacket(segmentBytes(0x15, objectData(9, 0x80, objectLength, firstRest))));
    // Later fragments repeat the ID, version and descriptor but not the length, width and height.
    // Descriptor 0x00 is neither first nor last; 0x40 below is the last.
    std::vector<uint8_t> middleData = {0, 9, 0, 0x00};
    middleData.insert(middleData.end(), middle.begin(), middle.end());
    stream.addPesPacket(*pesPacket(segmentBytes(0x15, middleData)));
    std::vector<uint8_t> lastData = {0, 9, 0, 0x40};
    lastData.insert(lastData.end(), last.begin(), last.end());
    stream.addPesPacket(*pesPacket(segmentBytes(0x15, lastData)));

    // The packets are read back from the stream instead of being used as built, so that they carry
    // the stream positions checked below.
    std::vector<TMBRef<TMBPesPacket>> packets = stream.pesPackets();
    ASSERT_EQ(packets.size(), 3u);
    TMBRef<Segment> segment = Segment::segmentFromPesPacket(*packets[0]);
    ASSERT_TRUE(segment);
    EXPECT_FALSE(segment->isComplete());
    // Until the last fragment has arrived, the segment shows neither data nor a dictionary, rather
    // than a partial object.
    EXPECT_TRUE(segment->segmentData().empty());
    EXPECT_TRUE(segment->segmentPlist().isNone());
    ASSERT_TRUE(segment->appendPesPacket(*packets[1]));
    ASSERT_TRUE(segment->appendPesPacket(*packets[2]));
    ASSERT_TRUE(segment->isComplete());

    // The reassembled data looks like an object sent in one piece: one header with descriptor
    // 0xC0, then all the pixels, 7 + 4 + 400 = 411 bytes.
    std::vector<uint8_t> expected = objectData(9, 0xC0, objectLength, {0x01, 0xE0, 0x00, 0x5A});
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    std::span<const uint8_t> data = segment->segmentData();
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);
    EXPECT_EQ(segment->pts(), 900u);
    EXPECT_EQ(segment->dts(), 450u);

    // The positions cover the data bytes in order, skipping the repeated fragment headers; only the
    // sequence descriptor differs (0x80 in the stream, 0xC0 once reassembled).
    std::vector<uint8_t> atPositions = stream.bytesAt(segment->packetSourceRanges());
    ASSERT_EQ(atPositions.size(), expected.size());
    EXPECT_EQ(atPositions[3], 0x80);
    atPositions[3] = 0xC0;
    EXPECT_EQ(atPositions, expected);
    // This stretch crosses a fragment boundary. The first fragment gives data bytes 0 to 110 and
    // the second 111 to 310, so of these 150 bytes 111 come from the second fragment and 39 from
    // the third. The ranges must step over the third fragment's header in between.
    EXPECT_EQ(stream.bytesAt(segment->sourceRangesOfDataBytes(200, 150)),
              std::vector<uint8_t>(expected.begin() + 200, expected.begin() + 350));

    TMBValue plist = segment->segmentPlist();
    EXPECT_EQ(plist[Segment::objectIDKey].uint64Value(), 9u);
    EXPECT_EQ(plist[Segment::objectXSizeKey].uint64Value(), 480u);
    EXPECT_EQ(plist[Segment::objectYSizeKey].uint64Value(), 90u);
    // The object data starts after the width and height, so the 11 bytes ahead of the pixels are
    // not part of it.
    EXPECT_EQ(plist[Segment::objectDataKey].dataValue(), pixels);
}

TEST(TMDGraphicsSegment, InvalidPayloadsAndFragmentsAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> first;
        std::vector<uint8_t> next;  // empty: the first payload itself must be refused
    };
    // A valid first fragment announcing 14 bytes, of which 7 are here: 4 for width and height and
    // 3 pixels. The cases that use it fail because of what is appended.
    std::vector<uint8_t> pending = segmentBytes(0x15, objectData(1, 0x80, 14, {0, 4, 0, 1, 1, 2, 3}));
    // The checks cover several levels. The segment header must state exactly the bytes that
    // follow: 9 against 2 and 2 against 3 are both refused. The data must reach its type's
    // minimum: 11 bytes are one short of the 12 that end with an interactive composition's length.
    // An object's own length must agree too: 9 against 4 in one piece, and 14 against 7 + 2 = 9
    // once the last fragment is joined.
    std::vector<Case> cases = {
        {"end segment with data", segmentBytes(0x80, {0}), {}},
        {"unknown code", segmentBytes(0x19, {0, 0}), {}},
        {"palette too short", segmentBytes(0x14, {0}), {}},
        {"window definition empty", segmentBytes(0x17, {}), {}},
        {"interactive composition too short", segmentBytes(0x18, std::vector<uint8_t>(11, 0)), {}},
        {"length beyond payload", {0x14, 0x00, 0x09, 0, 0}, {}},
        {"payload beyond length", {0x14, 0x00, 0x02, 0, 0, 0}, {}},
        {"header cut short", {0x14, 0x00}, {}},
        {"first fragment without first flag", segmentBytes(0x15, objectData(1, 0x40, 4, {0, 1, 0, 1})), {}},
        {"complete object with wrong length", segmentBytes(0x15, objectData(1, 0xC0, 9, {0, 1, 0, 1})), {}},
        {"second first fragment", pending, pending},
        {"fragment of another object", pending, segmentBytes(0x15, objectData(2, 0x40, 0, {}))},
        {"fragment of another type", pending, segmentBytes(0x14, {0, 0})},
        {"fragment shorter than its header", pending, segmentBytes(0x15, {0, 1, 0})},
        {"reassembled length disagrees", pending, segmentBytes(0x15, {0, 1, 0, 0x40, 9, 9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMBErrorRef error;
        TMBRef<Segment> segment = Segment::segmentFromPesPacket(*pesPacket(c.first), &error);
        // An empty second payload selects the cases where no segment may be created at all; the
        // others need a segment to append to.
        if (c.next.empty()) {
            EXPECT_FALSE(segment);
            ASSERT_TRUE(error);
            EXPECT_NE(error->localizedDescription().find("The graphics segment is not valid"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(segment);
        EXPECT_FALSE(segment->appendPesPacket(*pesPacket(c.next), &error));
        // A refused fragment does not complete the segment, even when it carries the last-fragment
        // flag, as three of these cases do.
        EXPECT_FALSE(segment->isComplete());
        EXPECT_TRUE(error);
    }
    // The payload is the same end segment that is accepted just below, so the refusal comes from
    // the packet's flags and not from the segment.
    TMBRef<TMBMutablePesPacket> withoutPts = TMBMutablePesPacket::packetWithPayloadData(
        segmentBytes(0x80, {}), TMBPesPacket::privateStream1ID, 0x1400, true, false, false);
    EXPECT_FALSE(Segment::segmentFromPesPacket(*withoutPts));
    TMBRef<Segment> complete = Segment::segmentFromPesPacket(*pesPacket(segmentBytes(0x80, {})));
    ASSERT_TRUE(complete);
    // A complete segment takes no further packet, even a valid one, so a reader has to start a new
    // segment once isComplete is true.
    EXPECT_FALSE(complete->appendPesPacket(*pesPacket(segmentBytes(0x80, {}))));
}

TEST(TMDGraphicsSegment, InteractiveCompositionRoundTripsForEveryMenuType) {
    for (unsigned menuType : {0u, 1u, 2u}) {
        SCOPED_TRACE(menuType);
        TMBValue plist = compositionPlist(menuType);
        std::vector<uint8_t> data = encoded(plist);
        // Byte 8 is the sequence descriptor. The encoder writes a composition as a single piece,
        // both first and last.
        EXPECT_EQ(data[8], 0xC0);
        EXPECT_EQ(data[12], (std::array<uint8_t, 3>{0x00, 0x80, 0xC0}[menuType]));
        // The 24-bit length in bytes 9 to 11 counts what follows it, from byte 12 to the end, so
        // adding 12 must give the full size.
        EXPECT_EQ((std::size_t(data[9]) << 16 | data[10] << 8 | data[11]) + 12, data.size());
        TMBRef<Segment> segment = Segment::segmentFromPesPacket(*pesPacket(segmentBytes(0x18, data)));
        ASSERT_TRUE(segment);
        // Comparing whole dictionaries also catches keys that are missing or added. A packet built
        // in memory has no stream positions, so no source range entries appear here as they do for
        // the menu clip.
        EXPECT_EQ(segment->segmentPlist(), plist);
    }
}

TEST(TMDGraphicsSegment, MultiplexedPopUpDecodesAsMenuTypeZeroButKeepsItsModelByte) {
    std::vector<uint8_t> data = encoded(compositionPlist(0));
    // Sets the second-highest bit without the highest. Byte 12 is replaced in place, so the
    // lengths stay right.
    data[12] = 0x40;
    TMBRef<Segment> segment = Segment::segmentFromPesPacket(*pesPacket(segmentBytes(0x18, data)));
    ASSERT_TRUE(segment);
    TMBValue plist = segment->segmentPlist();
    EXPECT_EQ(plist[Segment::menuTypeKey].uint64Value(), 0u);
    EXPECT_EQ(plist[Segment::modelByteKey].uint64Value(), 0x40u);
    // The encoder derives the byte from the menu type and does not use the dictionary's model
    // byte. Decoding and encoding such a composition therefore turns 0x40 into 0x00; the original
    // byte survives in the dictionary but not in the new data.
    EXPECT_EQ(encoded(plist)[12], 0x00);
}

TEST(TMDGraphicsSegment, OtherSegmentTypesRoundTrip) {
    TMBValue palette = dict({{Segment::typeKey, unsignedValue(Segment::paletteDefinition)}, {Segment::ptsKey, unsignedValue(900)},
                             {Segment::dtsKey, unsignedValue(450)}, {Segment::paletteIDKey, unsignedValue(3)},
                             {Segment::paletteVersionKey, unsignedValue(1)}, {Segment::paletteEntriesKey, TMBValue(TMBValue::Bytes{})}});
    // A palette without entries is valid and consists of its ID and version, two bytes. One byte
    // less is refused, as tested above.
    EXPECT_EQ(encoded(palette).size(), 2u);
    // Two entries of five bytes each.
    palette.set(Segment::paletteEntriesKey, TMBValue(TMBValue::Bytes{0, 16, 128, 128, 255, 1, 235, 128, 128, 0}));
    TMBValue window = dict({{Segment::windowIDKey, unsignedValue(1)}, {Segment::windowXPositionKey, unsignedValue(2)},
                            {Segment::windowYPositionKey, unsignedValue(3)}, {Segment::windowXSizeKey, unsignedValue(4)},
                            {Segment::windowYSizeKey, unsignedValue(5)}});
    // The same window is listed twice, and both copies have to survive, since the list is written
    // and read as it stands.
    TMBValue windows = dict({{Segment::typeKey, unsignedValue(Segment::windowDefinition)}, {Segment::ptsKey, unsignedValue(900)},
                             {Segment::dtsKey, unsignedValue(450)}, {Segment::windowsKey, TMBValue(TMBValue::Array{window, window})}});
    TMBValue object = dict({{Segment::compositionObjectIDKey, unsignedValue(4)}, {Segment::compositionWindowIDKey, unsignedValue(1)},
                            {Segment::compositionCroppedKey, TMBValue(false)}, {Segment::compositionForcedOnKey, TMBValue(true)},
                            {Segment::compositionXPositionKey, unsignedValue(11)}, {Segment::compositionYPositionKey, unsignedValue(22)}});
    TMBValue presentation = dict({{Segment::typeKey, unsignedValue(Segment::presentationComposition)}, {Segment::ptsKey, unsignedValue(900)},
                                  {Segment::dtsKey, unsignedValue(450)}, {Segment::videoXSizeKey, unsignedValue(1920)},
                                  {Segment::videoYSizeKey, unsignedValue(1080)}, {Segment::videoFrameRateKey, unsignedValue(4)},
                                  {Segment::compositionNumberKey, unsignedValue(1)}, {Segment::compositionStateKey, unsignedValue(2)},
                                  {Segment::pcsPaletteUpdatedKey, TMBValue(true)}, {Segment::pcsPaletteIDKey, unsignedValue(3)},
                                  {Segment::pcsCompositionObjectsKey, TMBValue(TMBValue::Array{object})}});
    // The dictionary has no entries for the object's length or sequence descriptor. The encoder
    // works them out from the data; here the length is 4 + 4 = 8.
    TMBValue objectDefinition = dict({{Segment::typeKey, unsignedValue(Segment::objectDefinition)}, {Segment::ptsKey, unsignedValue(900)},
                                      {Segment::dtsKey, unsignedValue(450)}, {Segment::objectIDKey, unsignedValue(7)},
                                      {Segment::objectVersionKey, unsignedValue(0)}, {Segment::objectXSizeKey, unsignedValue(2)},
                                      {Segment::objectYSizeKey, unsignedValue(1)}, {Segment::objectDataKey, TMBValue(TMBValue::Bytes{1, 2, 0, 0})}});
    TMBValue end = dict({{Segment::typeKey, unsignedValue(Segment::endOfDisplaySet)}, {Segment::ptsKey, unsignedValue(900)},
                         {Segment::dtsKey, unsignedValue(450)}});
    for (const TMBValue& plist : {palette, windows, presentation, objectDefinition, end}) {
        SCOPED_TRACE(plist[Segment::typeKey].uint64Value());
        TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
        segment->setSegmentPlist(plist);
        // The encoded data is wrapped in a segment header and a packet and read like a received
        // one, so it must also pass the checks on length and fragments before the dictionaries are
        // compared.
        TMBRef<Segment> read = Segment::segmentFromPesPacket(
            *pesPacket(segmentBytes(Segment::codeFromSegmentType(segment->segmentType()),
                                    std::vector<uint8_t>(segment->segmentData().begin(), segment->segmentData().end()))));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->segmentPlist(), plist);
    }
}

TEST(TMDGraphicsSegment, DictionariesThatCannotBeWrittenAreRefused) {
    TMBValue badCommands = compositionPlist(1);
    TMBValue::Array pages = badCommands[Segment::pagesKey].arrayValue();
    TMBValue page = pages[0];
    TMBValue::Array groups = page[Segment::pageButtonGroupsKey].arrayValue();
    TMBValue::Array buttons = groups[0][Segment::groupButtonsKey].arrayValue();
    // 13 bytes are one more than a whole command. The change is made on local values, so it is
    // then put back level by level: buttons into the group, groups into the page, page into the
    // composition.
    buttons[0].set(Segment::buttonCommandDataKey, TMBValue(TMBValue::Bytes(13, 0)));
    groups[0].set(Segment::groupButtonsKey, TMBValue(buttons));
    page.set(Segment::pageButtonGroupsKey, TMBValue(groups));
    badCommands.set(Segment::pagesKey, TMBValue(TMBValue::Array{page}));
    TMBValue badMenuType = compositionPlist(1);
    badMenuType.set(Segment::menuTypeKey, unsignedValue(3));
    TMBValue tooWide = compositionPlist(1);
    // One more than the 16-bit width field can hold.
    tooWide.set(Segment::videoXSizeKey, unsignedValue(0x10000));
    for (const TMBValue& plist : {badCommands, badMenuType, tooWide}) {
        TMBRef<TMDMutableGraphicsSegment> segment = TMDMutableGraphicsSegment::segment();
        // The same dictionary fails in two ways: encodeSegmentDataFromDictionary returns false for
        // the caller to handle, while setSegmentPlist raises a failure, which failureMessage
        // catches.
        EXPECT_FALSE(segment->encodeSegmentDataFromDictionary(plist));
        // The dictionaries name an interactive composition, so an unchanged type shows that
        // nothing was applied before the refusal.
        EXPECT_EQ(segment->segmentType(), Segment::endOfDisplaySet);
        EXPECT_EQ(failureMessage([&] { segment->setSegmentPlist(plist); }),
                  "Graphics segment plist could not be replaced");
    }
}

TEST(TMDGraphicsSegment, ProducesPesPacketsThatReadBackIntoTheSameSegment) {
    // Chosen to need several packets. A segment's length field has 16 bits, so one payload holds
    // at most 65535 data bytes. The object has 7 + 4 + 150000 = 150011, more than two payloads can
    // carry, hence three packets.
    std::vector<uint8_t> pixels = counting(150000, 1);
    std::vector<uint8_t> rest = {0x01, 0xE0, 0x01, 0x00};
    rest.insert(rest.end(), pixels.begin(), pixels.end());
    TMBRef<TMDMutableGraphicsSegment> object = TMDMutableGraphicsSegment::segment();
    object->setSegmentType(Segment::objectDefinition);
    // The object is set in its one-piece form with descriptor 0xC0; cutting it into fragments with
    // their own headers is the producer's work.
    object->setSegmentData(objectData(5, 0xC0, uint32_t(rest.size()), rest));
    object->setPts(1000);
    object->setDts(500);
    TMBRef<TMBPesPacketProducer> producer = object->pesPacketProducerWithStreamID(TMBPesPacket::privateStream1ID, 0x1400);
    ASSERT_TRUE(producer);
    ASSERT_EQ(producer->packetCount(), 3u);
    TMBRef<Segment> read;
    for (uint64_t i = 0; i < producer->packetCount(); ++i) {
        TMBRef<TMBPesPacket> packet = producer->packetAtIndex(i);
        ASSERT_TRUE(packet);
        EXPECT_TRUE(packet->dataAlignmentIndicator());
        // The decoding time differs from the presentation time here, and the flag is expected on
        // every fragment's packet, not just the first.
        EXPECT_TRUE(packet->dtsFlag());
        // The packets have to be read in index order: the first creates the segment and the others
        // are appended to it.
        if (i == 0)
            read = Segment::segmentFromPesPacket(*packet);
        else
            ASSERT_TRUE(read->appendPesPacket(*packet));
    }
    ASSERT_TRUE(read && read->isComplete());
    // Equal bytes mean that reading removed the repeated fragment headers and restored the
    // descriptor to 0xC0.
    EXPECT_TRUE(std::ranges::equal(read->segmentData(), object->segmentData()));
    EXPECT_EQ(read->pts(), 1000u);
    EXPECT_EQ(read->dts(), 500u);

    TMBRef<TMDMutableGraphicsSegment> end = TMDMutableGraphicsSegment::segment();
    TMBRef<TMBPesPacketProducer> endProducer = end->pesPacketProducerWithStreamID(TMBPesPacket::privateStream1ID, 0x1400);
    ASSERT_EQ(endProducer->packetCount(), 1u);
    // This segment's timestamps were not set, and its packet carries no decoding time.
    EXPECT_FALSE(endProducer->packetAtIndex(0)->dtsFlag());
    // The data was empty before and still is, but setting it counts as a new version. The producer
    // made earlier then refuses to give packets, so it has to be requested again after any call
    // that sets the data.
    end->setSegmentData({});
    EXPECT_EQ(failureMessage([&] { endProducer->packetAtIndex(0); }), "Data version changed for PES packet producer");
    TMBRef<TMDMutableGraphicsSegment> bigWindow = TMDMutableGraphicsSegment::segment();
    bigWindow->setSegmentType(Segment::windowDefinition);
    // Exceeds the 65535 bytes of one segment. Unlike an object, a window definition is not split
    // into fragments, so there is no producer at all.
    bigWindow->setSegmentData(std::vector<uint8_t>(70000, 0));
    EXPECT_FALSE(bigWindow->pesPacketProducerWithStreamID(TMBPesPacket::privateStream1ID, 0x1400));
    TMBRef<Segment> pending = Segment::segmentFromPesPacket(*pesPacket(segmentBytes(0x15, objectData(1, 0x80, 14, {0, 4, 0, 1}))));
    // An incomplete segment is treated as a misuse by the caller: it raises a failure instead of
    // returning null as the oversized window definition does.
    EXPECT_EQ(failureMessage([&] { pending->pesPacketProducerWithStreamID(0xBD, 0x1400); }),
              "Payload not available from incomplete segment");
}

// The authored menu: the segments of the multiplexed clip equal the bare segments of the
// elementary stream file, and their stream positions hold their data bytes.
TEST(TMDGraphicsSegment, MenuStreamSegmentsEqualTheElementaryStreamFile) {
    TestStream stream;
    stream.bytes = readFixture("menu.m2ts");
    std::vector<TMBRef<Segment>> fromPes;
    for (const TMBRef<TMBPesPacket>& packet : stream.pesPackets()) {
        // The same rule joins the fragments from both sources, so a difference found below comes
        // from the bytes and not from how they were grouped.
        if (!fromPes.empty() && !fromPes.back()->isComplete())
            ASSERT_TRUE(fromPes.back()->appendPesPacket(*packet));
        else
            fromPes.push_back(Segment::segmentFromPesPacket(*packet));
        ASSERT_TRUE(fromPes.back());
    }
    std::vector<uint8_t> ies = readFixture("menu.xml.ies");
    std::vector<TMBRef<Segment>> fromFile;
    // The file holds segments back to back without packets around them. The loop runs while a
    // whole three-byte header is left.
    for (std::size_t offset = 0; offset + 3 <= ies.size();) {
        // The two bytes after the code give the data length, high byte first, and the header adds
        // 3: a field of 0x0102 makes a segment of 261 bytes.
        std::size_t length = 3 + (std::size_t(ies[offset + 1]) << 8 | ies[offset + 2]);
        // Checked before the span is made, which would otherwise reach past the end of the file's
        // bytes.
        ASSERT_LE(offset + length, ies.size());
        std::span<const uint8_t> bytes(ies.data() + offset, length);
        // Bare segments bring neither timestamps nor stream positions, so zeros and empty ranges
        // are passed. For that reason the comparison below covers type and data but not the times.
        if (!fromFile.empty() && !fromFile.back()->isComplete())
            ASSERT_TRUE(fromFile.back()->appendSegmentBytes(bytes, {}));
        else
            fromFile.push_back(Segment::segmentFromSegmentBytes(bytes, 0, 0, {}));
        ASSERT_TRUE(fromFile.back());
        offset += length;
    }
    ASSERT_EQ(fromPes.size(), 12u);  // composition, palette, 9 objects, end
    ASSERT_EQ(fromFile.size(), fromPes.size());
    for (std::size_t i = 0; i < fromPes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromPes[i]->segmentType(), fromFile[i]->segmentType());
        EXPECT_TRUE(std::ranges::equal(fromPes[i]->segmentData(), fromFile[i]->segmentData()));
        EXPECT_FALSE(fromPes[i]->segmentPlist().isNone());
        std::vector<uint8_t> atPositions = stream.bytesAt(fromPes[i]->packetSourceRanges());
        // Sizes are compared rather than contents, because the descriptor of an object sent in
        // fragments reads 0x80 in the stream and 0xC0 in the reassembled data.
        EXPECT_EQ(atPositions.size(), fromPes[i]->segmentData().size());
    }
    EXPECT_EQ(fromPes[0]->segmentType(), Segment::interactiveComposition);
    TMBValue composition = fromPes[0]->segmentPlist();
    EXPECT_EQ(composition[Segment::menuTypeKey].uint64Value(), 2u);
    EXPECT_EQ(composition[Segment::modelByteKey].uint64Value(), 0xC0u);
    // The dictionary gives the model byte's place as a range of one byte in the clip, so a reader
    // can find it in the file without knowing the packets around it.
    TMBRange64 modelByte = composition[Segment::menuTypeSourceRangeKey].range64Value();
    EXPECT_EQ(modelByte.length, 1u);
    EXPECT_EQ(stream.bytes[modelByte.location], 0xC0);
}

}  // namespace
