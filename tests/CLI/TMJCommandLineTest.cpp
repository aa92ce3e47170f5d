#include <gtest/gtest.h>

#include "CliTestSupport.h"

TEST(TMJCommandLine, HelpVersionAndBadUsage) {
    CliRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tamber"), std::string::npos);
    CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tamber ", 0), 0u);
    CliRun unknown = run({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos);
    EXPECT_NE(unknown.err.find("usage:"), std::string::npos);
    EXPECT_EQ(run({}).status, 2);
}
