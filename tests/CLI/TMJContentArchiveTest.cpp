// The whole content of every fixture disc survives an archive: `tamber info --json` of the content
// read back equals the original's.
#include <gtest/gtest.h>

#include "TMJContentArchiveSupport.h"

class TMJContentArchiveTest : public testing::TestWithParam<const char*> {};

TEST_P(TMJContentArchiveTest, ReadBackContentIsDescribedAsTheOriginal) {
    TMJContentArchiveRoundTrip trip = contentArchiveRoundTrip(std::string(TAMBER_TEST_DATA) + "/" + GetParam());
    ASSERT_EQ(trip.problem, "");
    EXPECT_FALSE(trip.originalJson.empty());
    EXPECT_EQ(trip.readBackJson, trip.originalJson);
}

INSTANTIATE_TEST_SUITE_P(FixtureDiscs, TMJContentArchiveTest,
                         testing::Values("disc-simple", "disc-simple.iso", "disc-multi", "edge-blankpl"));
