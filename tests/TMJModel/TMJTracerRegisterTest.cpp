// The tracer's registers: start values and their texts, change marks of registers and fields,
// breakpoints, and what reading creates.
#include <gtest/gtest.h>

#include "TMJTracerPsr.h"
#include "TMJTracerRegisterStore.h"
#include "TestFailures.h"

namespace {

// One field of a register: the PSR number, the field's index within it, and the name and text
// expected of a store that nothing has written to.
struct FieldText {
    uint32_t psr;
    std::size_t field;
    const char* name;
    const char* text;
};

// Each case is only read, so no field may come out marked as changed. With no changes at all the
// set of changed PSRs is std::nullopt, not an empty set.
TEST(TMJTracerRegisterTest, ResetGivesThePlayerStartValuesWithTheirTexts) {
    TMJTracerRegisterStore registers;
    const FieldText cases[] = {
        {0, 0, "IG Stream", "1"},          {1, 0, "Primary Audio", "None"},  {2, 0, "PG/Text", "None"},
        {2, 1, "PG/Text Disp", "No"},      {2, 2, "Pip PG/Text", "None"},    {2, 3, "Pip PG/Text Disp", "No"},
        {3, 0, "Angle Number", "1"},       {4, 0, "Title Number", "First Play"}, {5, 0, "Chapter Number", "None"},
        {10, 0, "Selected Button", "None"}, {12, 0, "Text Style", "None"},   {13, 0, "Parental Level", "255"},
        {14, 0, "Sec. Video", "None"},     {14, 3, "Sec. Audio", "None"},    {15, 0, "LPCM 48/96", "Stereo"},
        {15, 1, "LPCM 192", "Incapable"},  {15, 2, "DD+Indep.", "Stereo"},   {15, 7, "Lossless MLP", "Incapable"},
        {16, 0, "Audio Language", "eng"},  {18, 0, "Menu Language", "eng"},  {19, 0, "Country Code", "US"},
        {20, 0, "Region Code", "A"},       {31, 0, "Profile", "2"},          {31, 1, "Version", "2.0"},
        {21, 0, "PSR 21", "0"},            {50, 0, "Subtitle Char. 50", "0"},
    };
    for (const FieldText& c : cases) {
        SCOPED_TRACE(testing::Message() << "PSR " << c.psr << " field " << c.field);
        EXPECT_EQ(registers.subregisterNameAtSubregisterIndex(c.field, c.psr), c.name);
        EXPECT_EQ(registers.subregisterValueAtSubregisterIndex(c.field, c.psr), c.text);
        EXPECT_FALSE(registers.isValueChangedAtSubregisterIndex(c.field, c.psr));
    }
    EXPECT_EQ(registers.valueChangedPsrIDs(), std::nullopt);
}

// A raw value to write to a PSR and the text its field 0 must then show.
struct ValueText {
    uint32_t psr;
    uint32_t value;
    const char* text;
};

// The language and country fields read their value as characters, highest byte first: 0x4A50 is
// 'J' then 'P'. In 0x00656E the first of three bytes is zero, so the text falls back to the
// decimal number, 0x65 * 256 + 0x6E = 25966.
TEST(TMJTracerRegisterTest, FieldTextsFollowTheirTypes) {
    const ValueText cases[] = {
        {20, 8, "Invalid"},            // a key without a name
        {16, 0x00656E, "25966"},       // a first byte that is no character shows the number
        {19, 0x4A50, "JP"},            {17, 0x667261, "fra"},
        {8, 0xFFFFFFFF, "-1"},          // a 32-bit field reads signed
        {4, 0, "Top Menu"},            {4, 3, "3"},
    };
    for (const ValueText& c : cases) {
        // A new store for each case, so that no value written by an earlier case is left over.
        TMJTracerRegisterStore registers;
        registers.setValueForPsrID(static_cast<int32_t>(c.value), c.psr);
        EXPECT_EQ(registers.subregisterValueAtSubregisterIndex(0, c.psr), c.text) << "PSR " << c.psr;
    }
}

// A write marks fields by comparing old and new bits, not the register as a whole. Here the two
// values differ in 0x8FFF0000: bit 31 belongs to field 1 and bits 16-27 to field 2, while fields 0
// and 3 keep their bits and stay unmarked.
TEST(TMJTracerRegisterTest, OnlyTheFieldsThatChangeAreMarked) {
    TMJTracerRegisterStore registers;
    // From 0x0FFF0FFF: bit 31 on, bits 16-27 cleared, the rest kept.
    registers.setValueForPsrID(static_cast<int32_t>(0x80000FFFu), 2);
    EXPECT_TRUE(registers.isValueChangedAtPsrID(2));
    EXPECT_FALSE(registers.isValueChangedAtSubregisterIndex(0, 2));  // PG/Text
    EXPECT_TRUE(registers.isValueChangedAtSubregisterIndex(1, 2));   // PG/Text Disp
    EXPECT_TRUE(registers.isValueChangedAtSubregisterIndex(2, 2));   // Pip PG/Text
    EXPECT_FALSE(registers.isValueChangedAtSubregisterIndex(3, 2));  // Pip PG/Text Disp
    EXPECT_EQ(registers.valueChangedPsrIDs(), std::set<uint32_t>{2});
}

// The setters take the value first and the register number second. Writing an equal value neither
// sets a mark, as GPR 7 shows after the clearing, nor removes one, as PSR 8 shows after its second
// write.
TEST(TMJTracerRegisterTest, WritingTheSameValueKeepsTheMarksAsTheyAre) {
    TMJTracerRegisterStore registers;
    registers.setValueForGprID(5, 7);
    registers.clearValueChanges();
    registers.setValueForGprID(5, 7);
    EXPECT_FALSE(registers.isValueChangedAtGprID(7));
    registers.setValueForPsrID(9, 8);
    registers.setValueForPsrID(9, 8);
    EXPECT_TRUE(registers.isValueChangedAtPsrID(8));
    EXPECT_TRUE(registers.isValueChangedAtSubregisterIndex(0, 8));
    EXPECT_EQ(registers.subregisterValueAtSubregisterIndex(0, 8), "9");
}

// GPR 4000 is read before anything is written, and the set of changed GPRs must still be
// std::nullopt afterwards.
TEST(TMJTracerRegisterTest, ReadingCreatesNothingAndChangesAreHeard) {
    TMJTracerRegisterStore registers;
    std::vector<std::tuple<uint32_t, int32_t, int32_t>> heard;
    registers.setChangeListener([&](uint32_t id, int32_t oldValue, int32_t newValue) { heard.emplace_back(id, oldValue, newValue); });
    EXPECT_EQ(registers.valueForGprID(4000), 0);
    EXPECT_FALSE(registers.hasBreakpointAtGprID(4000));
    EXPECT_EQ(registers.valueChangedGprIDs(), std::nullopt);
    registers.setValueForGprID(3, 10);
    registers.setValueForGprID(3, 10);
    registers.setValueForPsrID(2, 4);
    // Three writes give two reports, because the repeated 3 changes nothing. The listener gets one
    // number space for both kinds: GPRs keep their number and PSRs follow after 4096, so PSR 4
    // arrives as 4100. Its old value 0xFFFF is the start value shown as First Play.
    EXPECT_EQ(heard, (std::vector<std::tuple<uint32_t, int32_t, int32_t>>{{10, 0, 3}, {4100, 0xFFFF, 2}}));
}

// A breakpoint counts as reached only when the register or field that carries it has a change
// mark. The marks last until they are cleared, so the order of the writes matters here.
TEST(TMJTracerRegisterTest, ValueBreakpointsOnRegistersAndFields) {
    TMJTracerRegisterStore registers;
    registers.setHasBreakpointAtGprID(true, 1);
    registers.setValueForGprID(1, 2);
    EXPECT_FALSE(registers.isValueBreakpointReached());  // another register changed
    registers.setValueForGprID(1, 1);
    EXPECT_TRUE(registers.isValueBreakpointReached());
    // GPR 1 is changed and has a breakpoint, so its mark has to go before the field breakpoint can
    // be tested alone.
    registers.clearValueChanges();
    registers.setHasBreakpointAtSubregisterIndex(true, 1, 2);  // PG/Text Disp
    registers.setValueForPsrID(0x0FFF0005, 2);                  // PG/Text only
    EXPECT_FALSE(registers.isValueBreakpointReached());
    // Against 0x0FFF0005 only bit 31 differs, which is the field with the breakpoint.
    registers.setValueForPsrID(static_cast<int32_t>(0x8FFF0005u), 2);
    EXPECT_TRUE(registers.isValueBreakpointReached());
    // A reset puts the values back, GPR 1 from 1 to 0, but leaves the breakpoints in place.
    registers.resetGprsAndPsrs();
    EXPECT_TRUE(registers.hasBreakpointAtGprID(1));
    EXPECT_EQ(registers.valueForGprID(1), 0);
}

// Both numbers are the first beyond the range: GPRs end at 4095 and PSRs at 127.
TEST(TMJTracerRegisterTest, RegisterNumbersOutOfRangeAreProgrammingErrors) {
    TMJTracerRegisterStore registers;
    EXPECT_EQ(failureMessage([&] { registers.gprForGprID(4096); }), "Invalid register number");
    EXPECT_EQ(failureMessage([&] { registers.psrForPsrID(128); }), "Invalid PSR number");
    // Reading a value is lenient where fetching the register is not: the same number gives 0 here
    // instead of a failure.
    EXPECT_EQ(registers.valueForGprID(4096), 0);
}

}  // namespace
