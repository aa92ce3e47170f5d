/*
 * Checks how twelve-byte navigation commands are read, normalised, described, built and archived.
 * Three tables carry much of it: raw words with their text and normal form, raw operations with
 * their classification, and factory calls with the words and the warning they give. One rule ties
 * the parts together: a command that was read or built by a factory is in normal form, so reading
 * its bytes again gives an equal command. The other tests cover the decoded structs, equality,
 * random words, misuse by callers and the archive, which refuses bytes that reading would change.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TMBFailure.h"
#include "TMBTransactionValueCoding.h"
#include "TMDCommand.h"
#include "TMDObjectsStrings.h"
#include "TestFiles.h"

namespace {

// The three words of a command as they stand in a file. They are unsigned so that patterns such as
// 0x80000002 can be written directly, while TMDCommand hands out its operands as signed numbers.
struct Words {
    uint32_t operation, operand1, operand2;
};

std::array<uint8_t, 12> bytesOf(const Words& w) {
    std::array<uint8_t, 12> bytes{};
    const uint32_t words[] = {w.operation, w.operand1, w.operand2};
    // The most significant byte comes first: shifts by 24, 16, 8 and 0 turn 0x50400001 into 50 40
    // 00 01, whatever the byte order of the machine.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
    return bytes;
}

// Both overloads print in the same format, so expected and actual words can be compared as text
// and a mismatch is readable. The operands are cast because %X expects unsigned values; -200 comes
// out as FFFFFF38.
std::string hexOf(const TMDCommand& command) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X %08X %08X", command.rawOperation(),
                  static_cast<uint32_t>(command.rawOperand1()), static_cast<uint32_t>(command.rawOperand2()));
    return text;
}

std::string hexOf(const Words& w) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X %08X %08X", w.operation, w.operand1, w.operand2);
    return text;
}

// No message gives the empty string, which is also what the reader and the factories leave in the
// warning when they had nothing to complain about.
std::string warningText(std::optional<TMDObjectsMessage::Key> message) {
    return message ? TMDObjectsStrings::text(*message) : std::string();
}

// Runs body and returns the message of the inconsistency it throws, without the part in front that
// ends in "): ". If nothing is thrown the result is "no failure", so a missing check shows up as a
// mismatch of texts. Exceptions of another type pass through and fail the test.
template <class F>
std::string failureMessage(F&& body) {
    try {
        body();
    } catch (const TMBInternalInconsistency& e) {
        std::string text = e.what();
        return text.substr(text.find("): ") + 3);
    }
    return "no failure";
}

// The commands of every movie object in a MovieObject.bdmv file, as 12-byte records.
std::vector<std::array<uint8_t, 12>> movieObjectCommands(const std::string& path) {
    const std::vector<uint8_t> data = readFile(path);
    // at() throws on a read past the end, so a file that is cut short stops the test instead of
    // yielding commands made of stray memory.
    auto word16 = [&](size_t at) { return (data.at(at) << 8) | data.at(at + 1); };
    std::vector<std::array<uint8_t, 12>> commands;
    // Fifty bytes reach just past the object count, which is the first value read.
    if (data.size() < 50) return commands;
    // The object count is at byte 48 and the first object at byte 50. An object has two bytes of
    // flags and two of command count, followed by its commands, so the first command of the file
    // starts at byte 54. An object with no commands moves the offset on by four bytes.
    size_t offset = 48;
    const int objectCount = word16(offset);
    offset += 2;
    for (int object = 0; object < objectCount; ++object) {
        const int commandCount = word16(offset + 2);
        offset += 4;
        for (int i = 0; i < commandCount; ++i, offset += 12) {
            std::array<uint8_t, 12> bytes;
            for (size_t b = 0; b < 12; ++b) bytes[b] = data.at(offset + b);
            commands.push_back(bytes);
        }
    }
    return commands;
}

}  // namespace

// Real and hand-made command words, their one-line texts and their normalised form.
struct DescriptionCase {
    Words raw;
    const char* text;
    Words normalised;
};

class TMDCommandDescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(TMDCommandDescriptionTest, ReadsDescribesAndNormalises) {
    const DescriptionCase& c = GetParam();
    // The old text shows that a clean read empties the warning and does not just leave it alone.
    std::string warning = "stale";
    const auto raw = bytesOf(c.raw);
    TMDCommandRef command = TMDCommand::commandWithBytes(raw, &warning);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->commandDescription(), c.text);
    EXPECT_EQ(hexOf(*command), hexOf(c.normalised));
    // The expected text alone decides which rows are invalid. Those must bring the warning, and
    // the other rows must leave it empty.
    const bool isInvalid = std::string(c.text) == "Invalid";
    EXPECT_EQ(warning, isInvalid ? warningText(TMDObjectsMessage::invalidCommand) : "");
    // A normalised command reads back as itself.
    const auto bytes = command->commandBytes();
    TMDCommandRef again = TMDCommand::commandWithBytes(bytes, &warning);
    EXPECT_TRUE(again->isEqual(*command));
}

constexpr Words same{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  // marker: normalised form equals the raw words

// Bits 23 and 22 of an operation mark the first and the second operand as immediate values.
// 0x42820000 with operands 0 and 10 plays playlist 0 from the mark whose number is in GPR 10,
// while 0x42C20000 has both bits and takes the mark number itself. Bits outside an operand's field
// are dropped in the normal form: register 0x1005 keeps twelve bits and becomes GPR 5, and button
// 0x12340005 keeps sixteen and becomes button 5.
std::vector<DescriptionCase> descriptionCases() {
    // An immediate value in a set or compare command prints as characters if it is two to four
    // letters: 0x4A50 is 'JP'. Otherwise -128 to 127 print in decimal, so 0xFFFFFF80 is -128, and
    // the rest in hexadecimal, so 0x80 and 0xFFFFFF7F (-129) stay hexadecimal. Playlist numbers
    // and timeouts stay decimal: playlist 0x400 reads 1024. In these commands a register operand
    // with bit 31 set is a PSR, shown by name if it has one: 0x80000004 is Title Number, but
    // 0x80000016 is PSR 22.
    std::vector<DescriptionCase> cases = {
        // Movie objects of the fixture discs.
        {{0x50000001, 0x0000000A, 0x00000000}, "Set GPR 10 = GPR 0", same},
        {{0x50400001, 0x00000000, 0x00000000}, "Set GPR 0 = 0", same},
        {{0x51C00001, 0x80010000, 0x00000000}, "Set stream | audio 1 | PG/text (disp off)", same},
        {{0x42820000, 0x00000000, 0x0000000A}, "Play playlist 0 from mark GPR 10", same},
        {{0x42820000, 0x00000001, 0x0000000A}, "Play playlist 1 from mark GPR 10", same},
        {{0x00020000, 0x00000000, 0x00000000}, "Break", same},
        {{0x50400001, 0x00000003, 0x0000FFFF}, "Set GPR 3 = 0xFFFF", same},
        {{0x48400300, 0x0000000A, 0x0000FFFF}, "If GPR 10 NE 0xFFFF", same},
        {{0x48400300, 0x0000000A, 0x00000000}, "If GPR 10 NE 0", same},
        {{0x22000000, 0x0000000A, 0x00000000}, "Play playlist GPR 10 from start", same},
        {{0x21010000, 0x0000000A, 0x00000000}, "Jump to title GPR 10", same},
        {{0x21810000, 0x00000001, 0x00000000}, "Jump to title 1", same},
        {{0x21810000, 0x00000000, 0x00000000}, "Jump to title [top menu]", same},
        // Button commands of the interactive menu fixture.
        {{0x22800000, 0x00000000, 0x00000000}, "Play playlist 0 from start", same},
        {{0x42C20000, 0x00000000, 0x00000002}, "Play playlist 0 from mark 2", same},
        {{0x50400001, 0x00000001, 0x00000001}, "Set GPR 1 = 1", same},
        {{0x21810000, 0x00000002, 0x00000000}, "Jump to title 2", same},
        // Commands without operands; operand words are dropped.
        {{0x00000000, 0x12345678, 0x9ABCDEF0}, "Nop", {0, 0, 0}},
        {{0x01040000, 0, 0}, "Resume", same},
        {{0x02030000, 0, 0}, "Terminate playlist", same},
        {{0x11000007, 0, 0}, "Popup menu off", same},
        {{0x11000008, 0, 0}, "Still on", same},
        {{0x11000009, 0, 0}, "Still off", same},
        // Branches.
        {{0x20810000, 0x00000005, 0}, "Go to line 5", same},
        {{0x20010000, 0x00000003, 0}, "Go to line GPR 3", same},
        {{0x21800000, 0x00000002, 0}, "Jump to object 2", same},
        {{0x21020000, 0x00000007, 0}, "Call object GPR 7", same},
        {{0x21830000, 0x0000FFFF, 0}, "Call title [first play]", same},
        {{0x21810000, 0x00000003, 0}, "Jump to title 3", same},
        {{0x22800000, 0x00000400, 0}, "Play playlist 1024 from start", same},
        {{0x42C10000, 0x00000001, 0x00000002}, "Play playlist 1 from item 2", same},
        {{0x22840000, 0x00000003, 0x00000000}, "Branch playlist 3 to item GPR 0", same},
        {{0x22050000, 0x00000002, 0x00000009}, "Branch playlist GPR 2 to mark GPR 0", {0x22050000, 2, 0}},
        {{0x31800004, 0x00000003, 0}, "Enable button 3", same},
        {{0x31000005, 0x00000007, 0}, "Disable button GPR 7", same},
        {{0x31800004, 0x12340005, 0}, "Enable button 5", {0x31800004, 5, 0}},
        {{0x51C00002, 0x00000001, 0x0000012C}, "Timeout to object 1 after 300", same},
        {{0x51000002, 0x00000004, 0x00000005}, "Timeout to object GPR 4 after GPR 5", same},
        // Set commands and their operand texts.
        {{0x50000001, 0x00000001, 0x00000005}, "Set GPR 1 = GPR 5", same},
        {{0x50400001, 0x00000001, 0x00000005}, "Set GPR 1 = 5", same},
        {{0x50000002, 0x00000001, 0x00000002}, "Swap GPR 1 with GPR 2", same},
        {{0x50400003, 0x00000001, 0x00000005}, "Set GPR 1 + 5", same},
        {{0x50000004, 0x00000001, 0x00000002}, "Set GPR 1 - GPR 2", same},
        {{0x50400005, 0x00000001, 0x00000002}, "Set GPR 1 * 2", same},
        {{0x50400006, 0x00000001, 0x00000002}, "Set GPR 1 / 2", same},
        {{0x50400007, 0x00000001, 0x00000003}, "Set GPR 1 MOD 3", same},
        {{0x50400008, 0x00000001, 0x00000006}, "Set GPR 1 random 6", same},
        {{0x50400009, 0x00000001, 0x0000000F}, "Set GPR 1 AND 15", same},
        {{0x5040000A, 0x00000001, 0x00000010}, "Set GPR 1 OR 16", same},
        {{0x5040000B, 0x00000001, 0x00000001}, "Set GPR 1 XOR 1", same},
        {{0x5040000C, 0x00000001, 0x00000003}, "Set GPR 1 to 1 in bit 3", same},
        {{0x5040000D, 0x00000001, 0x00000003}, "Set GPR 1 to 0 in bit 3", same},
        {{0x5040000E, 0x00000001, 0x00000002}, "Set GPR 1 left shift 2", same},
        {{0x5000000F, 0x00000001, 0x00000002}, "Set GPR 1 right shift GPR 2", same},
        {{0x50400001, 0x00000001, 0x41424344}, "Set GPR 1 = 'ABCD'", same},
        {{0x50400001, 0x00000001, 0x00004142}, "Set GPR 1 = 'AB'", same},
        {{0x50400001, 0x00000001, 0x00616263}, "Set GPR 1 = 'abc'", same},
        {{0x50400001, 0x00000001, 0x00000064}, "Set GPR 1 = 100", same},
        {{0x50400001, 0x00000001, 0x0000012C}, "Set GPR 1 = 0x12C", same},
        {{0x50400001, 0x00000001, 0xFFFFFF38}, "Set GPR 1 = 0xFFFFFF38", same},
        {{0x50400001, 0x00000001, 0xFFFFFF80}, "Set GPR 1 = -128", same},
        {{0x50400001, 0x00000001, 0x0000007F}, "Set GPR 1 = 127", same},
        {{0x50400001, 0x00000001, 0x00000080}, "Set GPR 1 = 0x80", same},
        {{0x50000001, 0x00000001, 0x80000000}, "Set GPR 1 = [IG Stream]", same},
        {{0x50000001, 0x00000001, 0x80000030}, "Set GPR 1 = [Subtitle Char. 48]", same},
        {{0x50000001, 0x00000001, 0x8000003D}, "Set GPR 1 = [Subtitle Char. 61]", same},
        {{0x50000001, 0x00000001, 0x8000003E}, "Set GPR 1 = [PSR 62]", same},
        // Register numbers above 4095 keep their low 12 bits.
        {{0x50000001, 0x00001005, 0x00002003}, "Set GPR 5 = GPR 3", {0x50000001, 5, 3}},
        // Compares.
        {{0x48000200, 0x00000002, 0x80000004}, "If GPR 2 EQ [Title Number]", same},
        {{0x48000200, 0x00000002, 0x80000016}, "If GPR 2 EQ [PSR 22]", same},
        {{0x48C00500, 0x00000005, 0x00000003}, "If 5 GT 3", same},
        {{0x48400100, 0x00000001, 0x00000004}, "If GPR 1 AND 4", same},
        {{0x48400400, 0x00000001, 0xFFFFFF7F}, "If GPR 1 GE 0xFFFFFF7F", same},
        {{0x48000600, 0x80000007, 0x00000003}, "If [Play Item ID] LE GPR 3", same},
        {{0x48400700, 0x80000005, 0x4A50}, "If [Chapter Number] LT 'JP'", same},
        // Button and page.
        {{0x51C00003, 0x80000002, 0xC0000001}, "Set button 2 | page 1 (effects off)", same},
        {{0x51C00003, 0x80000002, 0x80000001}, "Set button 2 | page 1 (effects on)", same},
        {{0x51000003, 0x00000000, 0x00000000}, "Set button (no change) | page (no change)", same},
        {{0x51000003, 0x80000005, 0x80000003}, "Set button GPR 5 | page GPR 3 (effects on)", same},
        {{0x51800003, 0x8000FFFF, 0x00000000}, "Set button none | page (no change)", same},
        {{0x51C00003, 0x00000002, 0x40000001}, "Set button (no change) | page (no change)", {0x51C00003, 0, 0}},
        // Primary and secondary streams.
        {{0x51C00001, 0x8002C005, 0x80038002}, "Set stream | audio 2 | PG/text 5 (disp on) | IG 3 | angle 2", same},
        {{0x51000001, 0x8002C005, 0x80038002},
         "Set stream | audio GPR 2 | PG/text GPR 5 (disp on) | IG GPR 3 | angle GPR 2", same},
        {{0x51C00006, 0xC0830001, 0xC000E004},
         "Set secondary | video 1 (disp on) | size 3 | audio 0 (disp on) | PG/text 4 (disp on) (PIP valid)", same},
        {{0x51000006, 0x00000000, 0x00000000},
         "Set secondary | video (disp off) | audio (disp off) | PG/text (disp off) (PIP invalid)", same},
        {{0x51000006, 0x80830007, 0x80058009},
         "Set secondary | video GPR 7 (disp off) | size 3 | audio GPR 5 (disp off) | PG/text GPR 9 (disp off) (PIP invalid)",
         same},
        // Invalid commands are kept raw.
        {{0x00100000, 0x00000001, 0x00000002}, "Invalid", same},
        {{0x11000010, 0x00000000, 0x00000000}, "Invalid", same},
        {{0x21C10000, 0x00000001, 0x00000000}, "Invalid", same},
        {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, "Invalid", same},
    };
    // Comparing two of the three words is enough to find the marker. The last row has these words
    // as its raw form too, and there the replacement changes nothing.
    for (DescriptionCase& c : cases)
        if (c.normalised.operation == same.operation && c.normalised.operand1 == same.operand1) c.normalised = c.raw;
    return cases;
}

// Test names may contain only letters, digits and underscores and must be unique, so the row index
// is used and not the text. A row inserted in the middle renumbers the later ones.
INSTANTIATE_TEST_SUITE_P(Commands, TMDCommandDescriptionTest, testing::ValuesIn(descriptionCases()),
                         [](const testing::TestParamInfo<DescriptionCase>& info) { return "case" + std::to_string(info.index); });

TEST(TMDCommand, FixtureMovieObjectCommandsRoundTripAndDescribe) {
    for (const char* disc : {"disc-simple", "disc-multi", "edge-blankpl"}) {
        const std::string path = std::string(TAMBER_TEST_DATA) + "/" + disc + "/BDMV/MovieObject.bdmv";
        const auto commands = movieObjectCommands(path);
        // Without this lower limit a parse that found no commands would let the loop below pass
        // without testing anything.
        ASSERT_GE(commands.size(), 19u) << path;
        for (const auto& bytes : commands) {
            std::string warning;
            TMDCommandRef command = TMDCommand::commandWithBytes(bytes, &warning);
            // The bytes have to come back unchanged, so the commands on the fixture discs are in
            // normal form already. A disc with stray bits in unused operand fields would not pass
            // here.
            EXPECT_EQ(command->commandBytes(), bytes) << path;
            EXPECT_EQ(warning, "");
            EXPECT_NE(command->commandDescription(), "Invalid");
        }
    }
}

// The top three bits of a raw operation hold its operand count: 0x21810000 >> 29 = 1 and
// 0x50C00001 >> 29 = 2. With two operands both flag bits are cleared, so 0x50C00001 becomes
// 0x50000001 and is recognised as the move. With one operand, 0x21C10000 still has bit 22 after
// clearing, matches no operation and is returned as it was.
TEST(TMDCommand, ClassificationClearsOnlyTheImmediateFlagsTheOperandCountAllows) {
    struct Case {
        // family is the operation that stands for a group: compare LT comes under compare EQ, and
        // play from item under play playlist. The other known operations in these rows stand for
        // themselves, and the unknown ones get TMDOperationInvalid.
        uint32_t raw, operation, family, form, layout;
    } cases[] = {
        {0x21810000, TMDOperationJumpTitle, TMDOperationJumpTitle, TMDFormBranch1, TMDLayoutSingle},
        {0x50C00001, TMDOperationMove, TMDOperationMove, TMDFormSet, TMDLayoutDual},
        {0x48C00700, TMDOperationCompareLT, TMDOperationCompareEQ, TMDFormCompare, TMDLayoutDual},
        {0x42C10000, TMDOperationPlayPlaylistPlayitem, TMDOperationPlayPlaylist, TMDFormBranch2, TMDLayoutDual},
        {0x22050000, TMDOperationLinkPlaymark, TMDOperationLinkPlayitem, TMDFormBranch2, TMDLayoutDual},
        {0x51000003, TMDOperationSetButtonPage, TMDOperationSetButtonPage, TMDFormSetButtonPage, TMDLayoutButtonPage},
        {0x51000001, TMDOperationSetStream, TMDOperationSetStream, TMDFormSetStream, TMDLayoutPrimaryStream},
        {0x51000006, TMDOperationSetSecondaryStream, TMDOperationSetSecondaryStream, TMDFormSetSecondaryStream,
         TMDLayoutSecondaryStream},
        {0x00020000, TMDOperationBreak, TMDOperationBreak, TMDFormNoOperands, TMDLayoutNone},
        // Count 1 clears only bit 23, count 0 none: these stay unknown.
        {0x21C10000, 0x21C10000, TMDOperationInvalid, TMDFormInvalid, TMDLayoutDual},
        {0x00820000, 0x00820000, TMDOperationInvalid, TMDFormInvalid, TMDLayoutDual},
        {0x11000011, 0x11000011, TMDOperationInvalid, TMDFormInvalid, TMDLayoutDual},
        {0x50000010, 0x50000010, TMDOperationInvalid, TMDFormInvalid, TMDLayoutDual},
    };
    for (const Case& c : cases) {
        TMDCommandInfoStruct info;
        // An unknown operation comes back with its flag bits in place. Its info has the invalid
        // family and form but the dual layout, so that both raw operands can still be reached.
        EXPECT_EQ(TMDCommand::operationFromRawOperation(c.raw, &info), c.operation) << std::hex << c.raw;
        EXPECT_EQ(info.primaryOperation, c.family) << std::hex << c.raw;
        EXPECT_EQ(info.operandsType, c.form) << std::hex << c.raw;
        EXPECT_EQ(info.structureType, c.layout) << std::hex << c.raw;
    }
    // The text of an operation has two parts, and the second stands between the operands, as in
    // "Play playlist 0 from mark 2". Set stream has no such part, so the result is empty and not
    // an empty text.
    EXPECT_EQ(TMDCommand::operation1Description(TMDOperationReserved1), "Reserved1");
    EXPECT_EQ(TMDCommand::operation1Description(0x12345678), "Invalid");
    EXPECT_EQ(TMDCommand::operation2Description(TMDOperationPlayPlaylistPlaymark), "from mark");
    EXPECT_FALSE(TMDCommand::operation2Description(TMDOperationSetStream));
}

TEST(TMDCommand, DecodingFillsTheFieldsOfEachLayout) {
    // The struct has no initial values and is used for one call after the other, so each call has
    // to fill the fields that are checked after it.
    TMDCommandStruct s;
    // An immediate button number is the low sixteen bits of the first operand, 0x2345, and an
    // immediate page number the low eight of the second, 0x07 out of 0x0A07. Bit 31 of either
    // operand says that the value is to be set, and bit 30 of the second turns the effects off.
    TMDCommand::getCommandStruct(&s, 0x51C00003, static_cast<int32_t>(0x80012345), static_cast<int32_t>(0xC0000A07));
    EXPECT_EQ(s.operands.button.buttonID, 0x2345);
    EXPECT_EQ(s.operands.button.isImmediateButton, 1u);
    EXPECT_EQ(s.operands.button.shouldSetButton, 1);
    EXPECT_EQ(s.operands.button.pageID, 0x07);
    EXPECT_EQ(s.operands.button.shouldSetPage, 1);
    EXPECT_EQ(s.operands.button.areEffectsOff, 1);
    // The dual record overlays the first words of the button record.
    EXPECT_EQ(s.operands.dual.operand1, 0x2345);
    EXPECT_EQ(s.operands.dual.operand2, 0x07);

    // With register operands the audio number is twelve bits wide, from bit 16 on: 0x8ABCDFFF
    // gives 0xABC. Its lower half 0xDFFF splits into bit 15 for set, bit 14 for display and the
    // subtitle number 0xFFF. The second operand holds the IG stream and the angle in the same
    // places.
    TMDCommand::getCommandStruct(&s, 0x51000001, static_cast<int32_t>(0x8ABCDFFF), static_cast<int32_t>(0x8DEF8FFF));
    EXPECT_EQ(s.operands.primary.audioStreamID, 0xABC);
    EXPECT_EQ(s.operands.primary.subtitleStreamID, 0xFFF);
    EXPECT_EQ(s.operands.primary.shouldSetSubtitle, 1);
    EXPECT_EQ(s.operands.primary.shouldDisplaySubtitle, 1);
    EXPECT_EQ(s.operands.primary.igStreamID, 0xDEF);
    EXPECT_EQ(s.operands.primary.angleID, 0xFFF);
    EXPECT_EQ(s.operands.primary.shouldSetAngle, 1);
    // The same operands with both immediate bits in the operation: audio, IG and angle numbers
    // shrink to eight bits, so 0xABC is read as 0xBC and 0xDEF as 0xEF.
    TMDCommand::getCommandStruct(&s, 0x51C00001, static_cast<int32_t>(0x8ABCDFFF), static_cast<int32_t>(0x8DEF8FFF));
    EXPECT_EQ(s.operands.primary.audioStreamID, 0xBC);
    EXPECT_EQ(s.operands.primary.igStreamID, 0xEF);
    EXPECT_EQ(s.operands.primary.angleID, 0xFF);

    // In the first operand the byte 0xFA holds the set flag for the size in its top bit and the
    // size 0xA in its low four bits; the video stream is the lowest byte. In the second operand
    // the same byte is the audio stream 0xFA, and bits 15 to 13 of 0xEFFF are the set, display and
    // valid flags of the subtitle.
    TMDCommand::getCommandStruct(&s, 0x51C00006, static_cast<int32_t>(0xC0FA0FFF), static_cast<int32_t>(0xC0FAEFFF));
    EXPECT_EQ(s.operands.secondary.videoStreamID, 0xFF);
    EXPECT_EQ(s.operands.secondary.videoSize, 0xA);
    EXPECT_EQ(s.operands.secondary.shouldSetVideoSize, 1);
    EXPECT_EQ(s.operands.secondary.audioStreamID, 0xFA);
    EXPECT_EQ(s.operands.secondary.subtitleStreamID, 0xFF);
    EXPECT_EQ(s.operands.secondary.isSubtitleValid, 1);
    EXPECT_EQ(s.operands.secondary.shouldDisplayAudio, 1);

    // Both immediate operands of a timer keep only their low sixteen bits: 0x00123456 becomes
    // 0x3456.
    TMDCommand::getCommandStruct(&s, 0x51C00002, 0x00123456, 0x00ABCDEF);
    EXPECT_EQ(s.operands.dual.operand1, 0x3456);
    EXPECT_EQ(s.operands.dual.operand2, 0xCDEF);

    // Bit 31 makes the first operand a PSR and is not part of its number. Bit 12 is dropped as
    // well, so 0x80001005 is PSR 5. The second operand has no bit 31 and names GPR 7.
    TMDCommand::getCommandStruct(&s, 0x48000200, static_cast<int32_t>(0x80001005), 0x7);
    EXPECT_EQ(s.operands.dual.operand1, 5);
    EXPECT_EQ(s.operands.dual.operand1Type, TMDOperandPSR);
    EXPECT_EQ(s.operands.dual.operand2Type, TMDOperandGPR);

    // The operands of an unknown operation are not interpreted. They keep all 32 bits and their
    // sign and are marked as raw.
    TMDCommand::getCommandStruct(&s, 0x00100000, 11, -3);
    EXPECT_EQ(s.operation, 0x00100000u);
    EXPECT_EQ(s.operands.dual.operand1, 11);
    EXPECT_EQ(s.operands.dual.operand2, -3);
    EXPECT_EQ(s.operands.dual.operand1Type, TMDOperandRaw);
}

// Factories: the words they build and the warning of the value replaced last.
struct FactoryCase {
    const char* name;
    // Called twice for a row: once with a string that receives the warning, and once with null.
    std::function<TMDCommandRef(std::string*)> make;
    Words words;
    std::optional<TMDObjectsMessage::Key> warning;
};

// A factory replaces an operand that is out of range and goes on, so the caller still gets a
// command. If more than one operand is replaced, each message overwrites the one before, and the
// operand checked last decides. In the first play item row both item and playlist are -1. Both
// become 0, and the playlist's message is the one left.
TEST(TMDCommand, FactoriesClampOperandsAndWarn) {
    using C = TMDCommand;
    // The replacement depends on the operand. Register numbers above 4095 become 0, as do negative
    // lines, playlists, items and marks, but an immediate title falls back to 1. Immediate buttons
    // and timer operands get the highest value, 0xFFFF, and pages, audio streams and angles get
    // 0xFF. A PSR number above 127 becomes PSR 0 with bit 31 still set, and an immediate random
    // limit of 0 becomes 1. An operand whose set flag is false is written as 0 without a check, so
    // page 999 passes silently.
    const FactoryCase cases[] = {
        {"go to", [](auto w) { return C::commandGoTo(7, true, w); }, {0x20810000, 7, 0}, std::nullopt},
        {"go to bit 31", [](auto w) { return C::commandGoTo(-1, true, w); }, {0x20810000, 0, 0}, TMDObjectsMessage::lineOutOfRange},
        {"go to register", [](auto w) { return C::commandGoTo(5000, false, w); }, {0x20010000, 0, 0}, TMDObjectsMessage::lineGprOutOfRange},
        {"jump object", [](auto w) { return C::commandJumpToObject(0xFFFF, true, w); }, {0x21800000, 0xFFFF, 0}, std::nullopt},
        {"jump object big", [](auto w) { return C::commandJumpToObject(0x10000, true, w); }, {0x21800000, 0, 0}, TMDObjectsMessage::movieObjectOutOfRange},
        {"call object register", [](auto w) { return C::commandCallObject(4096, false, w); }, {0x21020000, 0, 0}, TMDObjectsMessage::movieObjectGprOutOfRange},
        {"jump title big", [](auto w) { return C::commandJumpToTitle(0x10000, true, w); }, {0x21810000, 1, 0}, TMDObjectsMessage::titleOutOfRange},
        {"call title register", [](auto w) { return C::commandCallTitle(4095, false, w); }, {0x21030000, 4095, 0}, std::nullopt},
        {"call title register big", [](auto w) { return C::commandCallTitle(4096, false, w); }, {0x21030000, 0, 0}, TMDObjectsMessage::titleGprOutOfRange},
        {"play playlist", [](auto w) { return C::commandPlayPlaylist(0x7FFFFFFF, true, w); }, {0x22800000, 0x7FFFFFFF, 0}, std::nullopt},
        {"play playlist bit 31", [](auto w) { return C::commandPlayPlaylist(INT32_MIN, true, w); }, {0x22800000, 0, 0}, TMDObjectsMessage::playlistOutOfRange},
        {"play playlist register", [](auto w) { return C::commandPlayPlaylist(9999, false, w); }, {0x22000000, 0, 0}, TMDObjectsMessage::playlistGprOutOfRange},
        {"play item: item is checked before playlist",
         [](auto w) { return C::commandPlayPlaylistPlayitem(-1, true, -1, true, w); }, {0x42C10000, 0, 0}, TMDObjectsMessage::playlistOutOfRange},
        {"play item register", [](auto w) { return C::commandPlayPlaylistPlayitem(1, true, 4096, false, w); },
         {0x42810000, 1, 0}, TMDObjectsMessage::playItemGprOutOfRange},
        {"play item immediate", [](auto w) { return C::commandPlayPlaylistPlayitem(1, false, -5, true, w); },
         {0x42410000, 1, 0}, TMDObjectsMessage::playItemOutOfRange},
        {"play mark", [](auto w) { return C::commandPlayPlaylistPlaymark(3, true, 2, true, w); }, {0x42C20000, 3, 2}, std::nullopt},
        {"play mark immediate", [](auto w) { return C::commandPlayPlaylistPlaymark(3, true, -2, true, w); },
         {0x42C20000, 3, 0}, TMDObjectsMessage::markOutOfRange},
        {"play mark register", [](auto w) { return C::commandPlayPlaylistPlaymark(3, true, 5000, false, w); },
         {0x42820000, 3, 0}, TMDObjectsMessage::markGprOutOfRange},
        {"link item", [](auto w) { return C::commandLinkPlayitem(-1, true, w); }, {0x22840000, 0, 0}, TMDObjectsMessage::playItemOutOfRange},
        {"link mark register", [](auto w) { return C::commandLinkPlaymark(4096, false, w); }, {0x22050000, 0, 0}, TMDObjectsMessage::markGprOutOfRange},
        {"enable button", [](auto w) { return C::commandEnableButton(0x10000, true, w); }, {0x31800004, 0xFFFF, 0}, TMDObjectsMessage::buttonOutOfRange},
        {"disable button register", [](auto w) { return C::commandDisableButton(4096, false, w); }, {0x31000005, 0, 0}, TMDObjectsMessage::buttonGprOutOfRange},
        {"timer: duration is checked before object",
         [](auto w) { return C::commandSetNavigationTimerObject(0x10000, true, 0x10000, true, w); },
         {0x51C00002, 0xFFFF, 0xFFFF}, TMDObjectsMessage::movieObjectOutOfRange},
        {"timer duration", [](auto w) { return C::commandSetNavigationTimerObject(2, true, 0x10000, true, w); },
         {0x51C00002, 2, 0xFFFF}, TMDObjectsMessage::timeoutDurationOutOfRange},
        {"timer registers", [](auto w) { return C::commandSetNavigationTimerObject(4096, false, 4096, false, w); },
         {0x51000002, 0, 0}, TMDObjectsMessage::timeoutMovieObjectGprOutOfRange},
        {"timer duration register", [](auto w) { return C::commandSetNavigationTimerObject(1, false, 4096, false, w); },
         {0x51000002, 1, 0}, TMDObjectsMessage::timeoutDurationGprOutOfRange},
        {"button page", [](auto w) { return C::commandSetButtonPage(1, true, true, true, 2, true, true, w); },
         {0x51C00003, 0x80000002, 0xC0000001}, std::nullopt},
        {"button page: page is checked before button",
         [](auto w) { return C::commandSetButtonPage(256, true, false, true, 0x10000, true, true, w); },
         {0x51C00003, 0x8000FFFF, 0x800000FF}, TMDObjectsMessage::buttonOutOfRange},
        {"page register", [](auto w) { return C::commandSetButtonPage(4096, true, false, false, 0, false, true, w); },
         {0x51800003, 0, 0x80000000}, TMDObjectsMessage::pageGprOutOfRange},
        {"button register", [](auto w) { return C::commandSetButtonPage(0, false, true, true, 4096, true, false, w); },
         {0x51400003, 0x80000000, 0}, TMDObjectsMessage::buttonGprOutOfRange},
        {"page immediate", [](auto w) { return C::commandSetButtonPage(300, true, false, true, 0, false, true, w); },
         {0x51C00003, 0, 0x800000FF}, TMDObjectsMessage::pageOutOfRange},
        {"unset values are not checked",
         [](auto w) { return C::commandSetButtonPage(999, false, true, true, 0x99999, false, true, w); },
         {0x51C00003, 0, 0}, std::nullopt},
        {"stream", [](auto w) { return C::commandSetStreamAudio(2, true, 5, true, true, true, 3, true, 2, true, true, w); },
         {0x51C00001, 0x8002C005, 0x80038002}, std::nullopt},
        {"stream: audio is checked last",
         [](auto w) { return C::commandSetStreamAudio(256, true, 5000, true, false, true, 256, true, 256, true, true, w); },
         {0x51C00001, 0x80FF8FFF, 0x80FF80FF}, TMDObjectsMessage::audioStreamOutOfRange},
        {"stream subtitle", [](auto w) { return C::commandSetStreamAudio(0, false, 4096, true, false, true, 256, true, 256, true, true, w); },
         {0x51C00001, 0x00008FFF, 0x80FF80FF}, TMDObjectsMessage::subtitleStreamOutOfRange},
        {"stream IG", [](auto w) { return C::commandSetStreamAudio(0, false, 0, false, false, true, 256, true, 256, true, true, w); },
         {0x51C00001, 0, 0x80FF80FF}, TMDObjectsMessage::igStreamOutOfRange},
        {"stream angle", [](auto w) { return C::commandSetStreamAudio(0, false, 0, false, false, true, 0, false, 256, true, true, w); },
         {0x51C00001, 0, 0x000080FF}, TMDObjectsMessage::angleOutOfRange},
        {"stream angle register", [](auto w) { return C::commandSetStreamAudio(0, false, 0, false, false, false, 0, false, 4096, true, false, w); },
         {0x51000001, 0, 0x00008000}, TMDObjectsMessage::angleGprOutOfRange},
        {"stream IG register", [](auto w) { return C::commandSetStreamAudio(0, false, 0, false, false, false, 4096, true, 0, false, false, w); },
         {0x51000001, 0, 0x80000000}, TMDObjectsMessage::igStreamGprOutOfRange},
        {"stream audio register", [](auto w) { return C::commandSetStreamAudio(4096, true, 0, false, false, false, 0, false, 0, false, false, w); },
         {0x51000001, static_cast<uint32_t>(0x80000000), 0}, TMDObjectsMessage::audioStreamGprOutOfRange},
        {"stream subtitle register", [](auto w) { return C::commandSetStreamAudio(0, false, 4096, true, false, false, 0, false, 0, false, false, w); },
         {0x51000001, 0x00008000, 0}, TMDObjectsMessage::subtitleStreamGprOutOfRange},
        {"stream register audio", [](auto w) { return C::commandSetStreamAudio(4095, true, 0, false, false, false, 0, false, 0, false, false, w); },
         {0x51000001, 0x8FFF0000, 0}, std::nullopt},
        {"secondary", [](auto w) {
             // The arguments are the video stream and size, each with its set flag, the video's
             // display flag and the first immediate flag. The audio stream with its set and
             // display flags follows, then the subtitle with set, display and valid flags, and the
             // second immediate flag. The first operand adds up from bit 31 for set, bit 30 for
             // display, bit 23 for the size flag, 3 << 16 and video stream 1, which gives
             // 0xC0830001.
             return C::commandSetSecondaryStreamVideo(1, true, 3, true, true, true, 0, true, true, 4, true, true, true, true, w);
         }, {0x51C00006, 0xC0830001, 0xC000E004}, std::nullopt},
        {"secondary: audio is checked last", [](auto w) {
             // Size, subtitle, video and audio are checked in this order. This row and the next
             // three show it by leaving out the last offender each time. Size 16 becomes 15 and
             // stream 256 becomes 255.
             return C::commandSetSecondaryStreamVideo(256, true, 16, true, false, true, 256, true, false, 256, true, false, false, true, w);
         }, {0x51C00006, 0x808F00FF, 0x80FF80FF}, TMDObjectsMessage::audioStreamOutOfRange},
        {"secondary video", [](auto w) {
             // The audio stream is not to be set here, so it is not checked, and the video's
             // message is the last one.
             return C::commandSetSecondaryStreamVideo(256, true, 16, true, false, true, 0, false, false, 256, true, false, false, true, w);
         }, {0x51C00006, 0x808F00FF, 0x000080FF}, TMDObjectsMessage::secondaryVideoStreamOutOfRange},
        {"secondary subtitle", [](auto w) {
             return C::commandSetSecondaryStreamVideo(0, false, 16, true, false, true, 0, false, false, 256, true, false, false, true, w);
         }, {0x51C00006, 0x008F0000, 0x000080FF}, TMDObjectsMessage::subtitleStreamOutOfRange},
        {"secondary size", [](auto w) {
             return C::commandSetSecondaryStreamVideo(0, false, 16, true, false, true, 0, false, false, 0, false, false, false, true, w);
         }, {0x51C00006, 0x008F0000, 0}, TMDObjectsMessage::pipSizeOutOfRange},
        {"secondary size register", [](auto w) {
             // The size field has four bits for a register number too, so 16 is already out of
             // range and becomes 0. Bit 23 stays and still asks for the size to be set.
             return C::commandSetSecondaryStreamVideo(0, false, 16, true, false, false, 0, false, false, 0, false, false, false, false, w);
         }, {0x51000006, 0x00800000, 0}, TMDObjectsMessage::pipSizeGprOutOfRange},
        {"secondary video register", [](auto w) {
             // Register numbers have twelve bits, so 4095 is the highest and 4096 becomes 0. Bit
             // 31 remains and the video is then taken from GPR 0.
             return C::commandSetSecondaryStreamVideo(4096, true, 0, false, false, false, 0, false, false, 0, false, false, false, false, w);
         }, {0x51000006, 0x80000000, 0}, TMDObjectsMessage::secondaryVideoStreamGprOutOfRange},
        {"secondary audio register", [](auto w) {
             return C::commandSetSecondaryStreamVideo(0, false, 0, false, false, false, 4096, true, false, 0, false, false, false, false, w);
         }, {0x51000006, 0, 0x80000000}, TMDObjectsMessage::audioStreamGprOutOfRange},
        {"secondary subtitle register", [](auto w) {
             // Audio and subtitle share the second operand. The set flag of the audio stream is
             // bit 31, as in the row before, and that of the subtitle is bit 15, which leaves
             // 0x00008000 here.
             return C::commandSetSecondaryStreamVideo(0, false, 0, false, false, false, 0, false, false, 4096, true, false, false, false, w);
         }, {0x51000006, 0, 0x00008000}, TMDObjectsMessage::subtitleStreamGprOutOfRange},
        {"move immediate", [](auto w) { return C::commandMoveWithOperand1(1, -200, TMDOperandImmediate, w); },
         {0x50400001, 1, 0xFFFFFF38}, std::nullopt},
        {"move PSR", [](auto w) { return C::commandMoveWithOperand1(1, 4, TMDOperandPSR, w); }, {0x50000001, 1, 0x80000004}, std::nullopt},
        {"move: source is checked before destination",
         [](auto w) { return C::commandMoveWithOperand1(4096, 128, TMDOperandPSR, w); }, {0x50000001, 0, 0x80000000}, TMDObjectsMessage::firstOperandGprOutOfRange},
        {"move PSR big", [](auto w) { return C::commandMoveWithOperand1(1, 128, TMDOperandPSR, w); }, {0x50000001, 1, 0x80000000}, TMDObjectsMessage::secondOperandPsrOutOfRange},
        {"add GPR big", [](auto w) { return C::commandAddWithOperand1(1, 4096, TMDOperandGPR, w); }, {0x50000003, 1, 0}, TMDObjectsMessage::secondOperandGprOutOfRange},
        {"random 0", [](auto w) { return C::commandRndWithOperand1(1, 0, TMDOperandImmediate, w); }, {0x50400008, 1, 1}, TMDObjectsMessage::randomLimitZero},
        {"random GPR 0", [](auto w) { return C::commandRndWithOperand1(1, 0, TMDOperandGPR, w); }, {0x50000008, 1, 0}, std::nullopt},
        {"swap PSR", [](auto w) { return C::commandSetWithOperation(TMDOperationSwap, 1, 4, TMDOperandPSR, w); },
         {0x50000002, 1, 0}, TMDObjectsMessage::swapNeedsTwoGprs},
        {"swap", [](auto w) { return C::commandSwapWithOperand1(1, 4096, w); }, {0x50000002, 1, 0}, TMDObjectsMessage::secondOperandGprOutOfRange},
        {"shift right", [](auto w) { return C::commandShiftRightWithOperand1(2, 3, TMDOperandImmediate, w); }, {0x5040000F, 2, 3}, std::nullopt},
        {"compare", [](auto w) { return C::commandCompareEQWithOperand1(2, TMDOperandGPR, 4, TMDOperandPSR, w); },
         {0x48000200, 2, 0x80000004}, std::nullopt},
        {"compare immediates", [](auto w) { return C::commandCompareGTWithOperand1(-1, TMDOperandImmediate, 0x7FFFFFFF, TMDOperandImmediate, w); },
         {0x48C00500, 0xFFFFFFFF, 0x7FFFFFFF}, std::nullopt},
        {"compare first PSR", [](auto w) { return C::commandCompareBCWithOperand1(128, TMDOperandPSR, 1, TMDOperandGPR, w); },
         {0x48000100, 0x80000000, 1}, TMDObjectsMessage::firstOperandPsrOutOfRange},
        {"compare first GPR", [](auto w) { return C::commandCompareNEWithOperand1(4096, TMDOperandGPR, 1, TMDOperandGPR, w); },
         {0x48000300, 0, 1}, TMDObjectsMessage::firstOperandGprOutOfRange},
        {"compare: operand 2 is checked last", [](auto w) {
             // Both operands are out of range. GPR 4096 becomes GPR 0, and PSR 200 becomes PSR 0,
             // written as 0x80000000 because bit 31 is what makes it a PSR.
             return C::commandCompareLTWithOperand1(4096, TMDOperandGPR, 200, TMDOperandPSR, w);
         }, {0x48000700, 0, 0x80000000}, TMDObjectsMessage::secondOperandPsrOutOfRange},
        {"compare second GPR", [](auto w) { return C::commandCompareLEWithOperand1(1, TMDOperandGPR, 4096, TMDOperandGPR, w); },
         {0x48000600, 1, 0}, TMDObjectsMessage::secondOperandGprOutOfRange},
        {"compare GE", [](auto w) { return C::commandCompareGEWithOperand1(1, TMDOperandPSR, 3, TMDOperandImmediate, w); },
         {0x48400400, 0x80000001, 3}, std::nullopt},
    };
    for (const FactoryCase& c : cases) {
        std::string warning = "stale";
        TMDCommandRef command = c.make(&warning);
        EXPECT_EQ(hexOf(*command), hexOf(c.words)) << c.name;
        EXPECT_EQ(warning, warningText(c.warning)) << c.name;
        // A message without a text would come out as its own key, and the comparison above would
        // not notice, since both sides use the same lookup. Rows without a message are compared
        // with "-", which the empty warning cannot equal.
        EXPECT_NE(warning, c.warning ? std::string(c.warning->key()) : "-") << c.name << ": the key has no text";
        // What a factory builds is normalised: reading it back changes nothing and warns of nothing.
        std::string again;
        const auto bytes = command->commandBytes();
        EXPECT_TRUE(TMDCommand::commandWithBytes(bytes, &again)->isEqual(*command)) << c.name;
        EXPECT_EQ(again, "") << c.name;
        // The warning is optional, so replacing an operand must work without a place to report it.
        EXPECT_NO_THROW(c.make(nullptr)) << c.name;
    }
    // These seven take no operands and give no warning, so they do not fit the table. Their
    // pointers have the same type, which is what lets the loop deduce it from the list.
    for (auto plain : {&C::commandNop, &C::commandBreak, &C::commandResume, &C::commandTerminatePlaylist,
                       &C::commandPopupMenuOff, &C::commandStillOn, &C::commandStillOff}) {
        TMDCommandRef command = plain();
        EXPECT_EQ(command->rawOperand1(), 0);
        // Classifying the operation gives the same value back, so the factory has set no immediate
        // bits.
        EXPECT_EQ(TMDCommand::operationFromRawOperation(command->rawOperation(), nullptr), command->rawOperation());
    }
}

TEST(TMDCommand, CommandWithStructRebuildsThroughTheFactories) {
    // The constructor takes its operands unchecked and can therefore hold a random command with
    // the limit 0. Rebuilding it from the struct goes through the factory, which raises the limit
    // to 1 and says so.
    TMDCommandStruct s = TMDCommand(TMDOperationRnd, 1, false, 0, true).commandStruct();
    std::string warning;
    TMDCommandRef command = TMDCommand::commandWithStruct(s, &warning);
    EXPECT_EQ(command->rawOperand2(), 1);
    EXPECT_EQ(warning, TMDObjectsStrings::text(TMDObjectsMessage::randomLimitZero));

    // An unknown operation has no factory. Its operands 5 and 6 are kept, and the two immediate
    // flags return as bits 23 and 22: 0x00100000 | 0x00C00000 = 0x00D00000.
    s = TMDCommand(0x00100000, 5, true, 6, true).commandStruct();
    command = TMDCommand::commandWithStruct(s, &warning);
    EXPECT_EQ(hexOf(*command), "00D00000 00000005 00000006");
    EXPECT_EQ(warning, TMDObjectsStrings::text(TMDObjectsMessage::invalidCommand));
}

// Every word that can be read normalises in one step: reading the normalised bytes again gives the
// same command without a warning, and every command has a text.
TEST(TMDCommand, NormalisationIsStableForArbitraryWords) {
    std::vector<uint32_t> operations;
    for (const auto& [operation, text] : TMDCommand::primaryOperationDescriptions()) operations.push_back(operation);
    // The fixed seed gives the same words on each run, so a failure can be repeated. The state
    // must not start at zero, because shifting and XOR would leave it at zero for good.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state);
    };
    for (int i = 0; i < 200000; ++i) {
        uint32_t operation = next();
        // Purely random words would rarely hit a known operation. Three rounds out of four
        // therefore take one from the table and add random immediate bits. This can still give an
        // invalid command, for example when bit 22 is added to an operation with one operand.
        if (i % 4 != 0) operation = operations[operation % operations.size()] | (next() & 0x00C00000);
        // Braces are evaluated from left to right, so the order of the two next() calls is fixed
        // and the words are the same with any compiler. In every third round bits 30 to 24 and 15
        // to 13 of the first operand are cleared, so that operands without these bits come up
        // often too.
        const Words raw{operation, next() & (i % 3 ? 0xFFFFFFFF : 0x80FF1FFF), next()};
        const auto bytes = bytesOf(raw);
        std::string warning;
        TMDCommandRef command = TMDCommand::commandWithBytes(bytes, &warning);
        const std::string text = command->commandDescription();
        ASSERT_FALSE(text.empty());
        const auto normalised = command->commandBytes();
        std::string again;
        TMDCommandRef reread = TMDCommand::commandWithBytes(normalised, &again);
        // The first failure ends the test, and the message shows the raw, the normalised and the
        // reread words side by side.
        ASSERT_TRUE(reread->isEqual(*command)) << hexOf(raw) << " -> " << hexOf(*command) << " -> " << hexOf(*reread);
        const bool isInvalid = text == "Invalid";
        ASSERT_EQ(again, isInvalid ? TMDObjectsStrings::text(TMDObjectsMessage::invalidCommand) : "") << hexOf(raw);
        // Only invalid commands are held to their raw words. Valid ones may rightly have lost
        // operand bits on the way.
        if (isInvalid) {
            ASSERT_EQ(hexOf(*command), hexOf(raw));
        }
    }
}

TEST(TMDCommand, EqualityAndHashFollowTheThreeWords) {
    // A true flag adds the immediate bit to the operation: the second operand of a sets bit 22,
    // and 0x50000001 becomes 0x50400001, the same as b. The false flag in b does not clear the bit
    // that its operation already has.
    TMDCommand a(0x50000001, 1, false, 5, true), b(0x50400001, 1, false, 5, false), c(0x50400001, 1, false, 6, false);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_TRUE(a.isEqualToCommand(b));
    EXPECT_EQ(a.hash(), b.hash());
    // The hash is the XOR of the three words, here 0x50400005. Equal commands therefore have equal
    // hashes.
    EXPECT_EQ(a.hash(), 0x50400001u ^ 1u ^ 5u);
    EXPECT_FALSE(a.isEqual(c));
    // isEqual accepts objects of other classes, so it has to answer false for them and not read
    // them as commands.
    TMBObject other;
    EXPECT_FALSE(a.isEqual(other));
    EXPECT_EQ(a.className(), "TMDCommand");
}

// Zero bytes at the front are skipped. At least two bytes must then be left, and all of them must
// be letters. 0x414243 gives 'ABC', but 0x41 is a single letter, 0x4120 contains a space,
// 0x00410041 has a zero between its letters, and -200 is 0xFFFFFF38.
TEST(TMDCommand, CharacterStringsNeedTwoToFourLetters) {
    EXPECT_EQ(TMDCommand::characterStringFor(0x41424344), "'ABCD'");
    EXPECT_EQ(TMDCommand::characterStringFor(0x7A7A), "'zz'");
    EXPECT_EQ(TMDCommand::characterStringFor(0x414243), "'ABC'");
    EXPECT_FALSE(TMDCommand::characterStringFor(0x41));
    EXPECT_FALSE(TMDCommand::characterStringFor(0x4120));
    EXPECT_FALSE(TMDCommand::characterStringFor(0x00410041));
    EXPECT_FALSE(TMDCommand::characterStringFor(-200));
    EXPECT_EQ(TMDCommand::psrDescription(4), "Title Number");
    // PSR 21 has no name, so the result is empty. In a command text such a register is shown by
    // its number, as in [PSR 22].
    EXPECT_FALSE(TMDCommand::psrDescription(21));
    EXPECT_EQ(TMDCommand::psrDescriptions().size(), 46u);
}

TEST(TMDCommand, MisuseByCallersIsAProgrammingError) {
    TMDCommand move(TMDOperationMove, 1, false, 2, false);
    // One byte less than the twelve of a command.
    uint8_t small[11];
    EXPECT_EQ(failureMessage([&] { move.getCommandBytes(small); }), "Invalid buffer length for getCommandBytes");
    TMDCommandStruct s;
    // The caller passes the size of its struct, so a size that does not match is caught before
    // anything is filled in. All three functions use the same message, which names
    // getCommandBytes.
    EXPECT_EQ(failureMessage([&] { move.getCommandStruct(&s, sizeof s - 1); }), "Invalid buffer length for getCommandBytes");
    TMDCommandInfoStruct info;
    EXPECT_EQ(failureMessage([&] { TMDCommand::getCommandInfo(&info, 8, TMDOperationMove); }),
              "Invalid buffer length for getCommandBytes");
    // The same call with the right size succeeds, so the refusal above was due to the length.
    TMDCommand::getCommandInfo(&info, sizeof info, 0x48C00700);
    EXPECT_EQ(info.operandsType, TMDFormCompare);

    // Operands can be described for the single and the dual layout. Nop has no operands, and
    // button and page have their own layout, so both are refused. Go to has a first operand but no
    // second one.
    const TMDCommandStruct nop = TMDCommand(TMDOperationNop).commandStruct();
    EXPECT_EQ(failureMessage([&] { TMDCommand::operandDescription(false, false, nop); }), "No operand descriptions");
    const TMDCommandStruct button = TMDCommand(TMDOperationSetButtonPage).commandStruct();
    EXPECT_EQ(failureMessage([&] { TMDCommand::operandDescription(false, false, button); }), "No operand descriptions");
    const TMDCommandStruct goTo = TMDCommand(TMDOperationGoTo, 3, true).commandStruct();
    // The first argument selects the second operand, and the next one permits hexadecimal.
    EXPECT_EQ(failureMessage([&] { TMDCommand::operandDescription(true, false, goTo); }), "No operand 2 description");
    EXPECT_EQ(TMDCommand::operandDescription(false, true, goTo), "3");

    // The operand types are overwritten by hand to get structs that contradict their operation: a
    // swap with an immediate value, a branch that reads a PSR, and an unknown command with a GPR
    // where it has raw operands. The description has to refuse them instead of printing a text
    // that no command has.
    TMDCommandStruct swap = TMDCommand(TMDOperationSwap, 1, false, 2, false).commandStruct();
    swap.operands.dual.operand2Type = TMDOperandImmediate;
    EXPECT_EQ(failureMessage([&] { TMDCommand::operandDescription(true, true, swap); }),
              "Command does not have an immediate operand");
    TMDCommandStruct branch = TMDCommand(TMDOperationPlayPlaylist, 3, false).commandStruct();
    branch.operands.single.operand1Type = TMDOperandPSR;
    EXPECT_EQ(failureMessage([&] { TMDCommand::operandDescription(false, false, branch); }),
              "Command does not have a PSR operand");
    TMDCommandStruct invalid = TMDCommand(0x00100000).commandStruct();
    invalid.operands.dual.operand1Type = TMDOperandGPR;
    EXPECT_EQ(failureMessage([&] { TMDCommand::operandDescription(false, false, invalid); }),
              "Command does not have a GPR operand");

    // The general set and compare functions take the operation as an argument, so they have to
    // check that it belongs to their kind.
    EXPECT_EQ(failureMessage([] { TMDCommand::commandSetWithOperation(TMDOperationCompareEQ, 1, 2, 0, nullptr); }),
              "Not a set operation");
    EXPECT_EQ(failureMessage([] { TMDCommand::commandCompareWithOperation(TMDOperationMove, 1, 0, 2, 0, nullptr); }),
              "Not a compare operation");
    // 3 is not an operand type that a set command accepts. A bad type is refused outright, while a
    // bad operand value is replaced with a warning.
    EXPECT_EQ(failureMessage([] { TMDCommand::commandMoveWithOperand1(1, 2, 3, nullptr); }), "Invalid operand type");
}

// The second argument permits hexadecimal but does not force it. With it, 1024 becomes 0x400 and
// 300 becomes 0x12C, as both lie outside -128 to 127. A register number stays decimal even then,
// as in GPR 1.
TEST(TMDCommand, HexadecimalIsUsedOnlyWhereAllowed) {
    const TMDCommandStruct play = TMDCommand(TMDOperationPlayPlaylist, 0x400, true).commandStruct();
    EXPECT_EQ(TMDCommand::operandDescription(false, true, play), "0x400");
    EXPECT_EQ(TMDCommand::operandDescription(false, false, play), "1024");
    const TMDCommandStruct set = TMDCommand(TMDOperationMove, 1, false, 300, true).commandStruct();
    EXPECT_EQ(TMDCommand::operandDescription(true, false, set), "300");
    EXPECT_EQ(TMDCommand::operandDescription(true, true, set), "0x12C");
    EXPECT_EQ(TMDCommand::operandDescription(false, true, set), "GPR 1");
}

namespace {
using Json = TMBTransactionValueCoding::Json;
// A command refers to no other objects, so coding it needs neither an index nor a lookup. These
// two exist because encode and decode require them.
const TMBTransactionValueCoding::ObjectIndexer noIndexes = [](const TMBObject&) -> int64_t { return -1; };
const TMBTransactionValueCoding::ObjectResolver noObjects = [](uint64_t) { return TMBRef<TMBObject>(); };

// The trip through CBOR makes sure that decode sees the value types that survive in an archive,
// and not only those the encoder builds in memory. The words are read as a command first, so what
// is encoded is their normal form.
Json archived(const Words& words) {
    Json encoded;
    std::string warning;
    EXPECT_TRUE(TMBTransactionValueCoding::encode(TMBValue(TMDCommand::commandWithBytes(bytesOf(words), &warning)), encoded, noIndexes));
    return Json::from_cbor(Json::to_cbor(encoded));  // as an archive file gives it back
}
}  // namespace

TEST(TMDCommand, ArchiveKeepsEveryCommandAsItsBytes) {
    const Words commands[] = {
        {0x00000000, 0, 0},
        {0x22800000, 0, 0},           // play playlist 0
        {0x42C20000, 0, 2},           // play playlist 0 from mark 2
        {0x50400001, 1, 1},           // set GPR 1 = 1
        {0x00100000, 0x1234, 0x5678}, // not a valid command: kept as it is
    };
    for (const Words& words : commands) {
        SCOPED_TRACE(hexOf(words));
        TMBValue read;
        ASSERT_TRUE(TMBTransactionValueCoding::decode(archived(words), read, noObjects));
        auto command = read.object<TMDCommand>();
        ASSERT_TRUE(command);
        // The expected bytes come from a fresh read of the same words. For the invalid row this
        // also shows that the archive keeps both operands of an unknown operation.
        EXPECT_EQ(command->commandBytes(), TMDCommand::commandWithBytes(bytesOf(words), nullptr)->commandBytes());
    }
}

// An archive holds commands that are in normal form already. Bytes that reading would alter are
// therefore refused rather than corrected silently, unlike in commandWithBytes, which corrects
// them and may give a warning.
TEST(TMDCommand, ArchivedCommandsThatTheFactoriesWouldChangeAreRefused) {
    const Json valid = archived({0x50400001, 1, 1});
    // Works on a copy, so valid stays intact for the check that it decodes.
    auto withPayload = [&](Json payload) {
        Json edited = valid;
        // The command's twelve bytes sit at [1][1] of the encoded value. The rest, which says what
        // kind of object it is, stays as encoded.
        edited[1][1] = std::move(payload);
        return edited;
    };
    const auto bytes = bytesOf({0x50400001, 1, 1});
    const auto outOfRange = bytesOf({0x50400001, 0x1000, 1});  // GPR 4096: the factories use GPR 0
    const struct {
        const char* name;
        Json archive;
    } cases[] = {
        {"text instead of bytes", withPayload("504000010000000100000001")},
        {"11 bytes", withPayload(Json::binary(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)))},
        {"13 bytes", withPayload(Json::binary([&] {
             // The lambda is called on the spot. It gives the twelve valid bytes with a zero
             // added, so the length is the only thing wrong.
             std::vector<uint8_t> longer(bytes.begin(), bytes.end());
             longer.push_back(0);
             return longer;
         }()))},
        {"operand the factories replace", withPayload(Json::binary(std::vector<uint8_t>(outOfRange.begin(), outOfRange.end())))},
    };
    TMBValue read;
    // The unedited value has to decode. Otherwise the refusals below could have a cause other than
    // the payload.
    ASSERT_TRUE(TMBTransactionValueCoding::decode(valid, read, noObjects));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TMBTransactionValueCoding::decode(c.archive, read, noObjects));
    }
}
