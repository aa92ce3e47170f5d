/*
 * Checks how values compare, hash and copy, and what the dictionary helpers answer for keys that
 * are present or absent.
 */
#include <gtest/gtest.h>

#include "TMBRange.h"
#include "TMBRange64.h"
#include "TMBShared.h"
#include "TMBValue.h"

TEST(TMBValue, NumbersOfDifferentWidthsAreEqualKeys) {
    TMBValue dictionary = TMBValue::Dictionary{};
    // The object "a" is stored under a signed 7 and found below with an unsigned one, which needs
    // equal hashes as well as equality.
    TMBShared::setObjectForInteger(dictionary, "a", 7);
    EXPECT_EQ(TMBShared::objectForUnsignedInteger(dictionary, 7u).stringValue(), "a");
    EXPECT_EQ(TMBValue(int(5)), TMBValue(static_cast<unsigned long long>(5)));
    EXPECT_EQ(TMBValue(5.0), TMBValue(5));
    EXPECT_EQ(TMBValue(5.0).hash(), TMBValue(5u).hash());
    // The cast turns -1 into 2^64 - 1, so the comparison must look at the numbers and not at their
    // equal bits.
    EXPECT_NE(TMBValue(-1), TMBValue(static_cast<unsigned long long>(-1)));
    EXPECT_NE(TMBValue(5.5), TMBValue(5));
}

TEST(TMBValue, DictionaryHelpersAnswerZeroForAbsentKeys) {
    TMBValue dictionary = TMBValue::Dictionary{};
    TMBShared::setUnsignedLongLong(dictionary, 0xFFFFFFFFFFFFFFFFull, "big");
    TMBShared::setBool(dictionary, true, "flag");
    EXPECT_EQ(TMBShared::unsignedLongLongForKey(dictionary, "big"), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(TMBShared::boolForKey(dictionary, "flag"));
    EXPECT_EQ(TMBShared::integerForKey(dictionary, "missing"), 0);
    EXPECT_FALSE(TMBShared::boolForKey(dictionary, "missing"));
}

TEST(TMBValue, CollectionsCopyOnWrite) {
    TMBValue a = TMBValue::Array{1, 2};
    TMBValue b = a;
    // Asking for the mutable array gives b its own storage; a keeps its two items.
    b.mutableArray().push_back(3);
    EXPECT_EQ(a.count(), 2u);
    EXPECT_EQ(b.count(), 3u);
    EXPECT_NE(a, b);
}

TEST(TMBValueObjects, RangesCompareByClassAndFields) {
    EXPECT_EQ(TMBValue(TMBRange64{4, 5}), TMBValue(TMBRange64{4, 5}));
    EXPECT_EQ(TMBValue(TMBRange64{4, 5}).hash(), TMBValue(TMBRange64{4, 5}).hash());
    // The fields are the same, but the classes differ.
    EXPECT_NE(TMBValue(TMBRange{4, 5}), TMBValue(TMBRange64{4, 5}));
    EXPECT_EQ(TMBRange64({4, 5}).description(), "start=4, length=5");
    EXPECT_EQ(TMBRect::rectWithX(1, 2.5, 3, 4).description(), "x=1, y=2.5, w=3, h=4");
}
