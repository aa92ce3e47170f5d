/*
 * Checks that arguments print correctly whatever length letters the format uses, such as an int
 * for %ld or %qd, and that a conversion with no argument left prints nothing.
 */
#include <gtest/gtest.h>

#include "TMBFormat.h"

TEST(TMBFormat, ConversionsTakeAnyWidth) {
    struct Case {
        std::string result, expected;
    } cases[] = {
        {TMBFormat("%.5ld.%@", 42, "mpls"), "00042.mpls"},
        {TMBFormat("start=%qd, length=%qd", 1ull << 40, 3), "start=1099511627776, length=3"},
        {TMBFormat("%@ %s %d%%", std::string("a"), "b", -4), "a b -4%"},
        {TMBFormat("0x%08X", 0x1400u), "0x00001400"},
        {TMBFormat("%g", 2.5f), "2.5"},
        {TMBFormat("missing %@"), "missing "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
}
