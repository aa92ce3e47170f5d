/*
 * Checks the `ls` command by running TMJCommandLine in the test process with string streams in
 * place of standard output and standard error. One helper captures a run and another finds a named
 * entry in the JSON tree. The tests cover the text and JSON of a UDF image, the JSON of a plain
 * folder, and inputs that must be refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "TMJCommandLine.h"

namespace {
struct LsRun {
    int status;
    std::string out, err;
};
LsRun ls(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ls");
    std::ostringstream out, err;
    const int status = TMJCommandLine(out, err).run(arguments);
    return {status, out.str(), err.str()};
}

// Looks one level down and returns a pointer into `directory`, valid as long as that document
// lives, or null when no child has the name.
const nlohmann::json* child(const nlohmann::json& directory, const std::string& name) {
    for (const auto& node : directory["children"])
        if (node["name"] == name) return &node;
    return nullptr;
}
}  // namespace

TEST(TMJLsCommand, ListsAnImageWithSectorsAndExtents) {
    const LsRun run = ls({TAMBER_TEST_DATA "/disc-simple.iso"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Volume \"DISC_SIMPLE\": UDF 2, 1664 sectors, partition at sector 288"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SIZE      SECTOR  EXTENTS  PATH"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("/BDMV/JAR/\n"), std::string::npos) << "empty folders are listed";
    std::istringstream lines(run.out);
    std::string line;
    bool sawIndex = false;
    while (std::getline(lines, line)) {
        if (line.find("/BDMV/index.bdmv") == std::string::npos) continue;
        std::istringstream fields(line);
        uint64_t size = 0, sector = 0, extents = 0;
        // The order follows the columns of the heading checked above: size, sector, extents.
        fields >> size >> sector >> extents;
        EXPECT_GT(size, 0u);
        // Sectors count from the start of the volume, so a file cannot lie before sector 288,
        // where the partition begins.
        EXPECT_GE(sector, 288u);
        EXPECT_EQ(extents, 1u);
        sawIndex = true;
    }
    // Without this a listing that lacks the file would pass, as the loop would check nothing.
    EXPECT_TRUE(sawIndex) << run.out;
}

TEST(TMJLsCommand, JsonGivesTheTreeWithExtents) {
    const LsRun run = ls({TAMBER_TEST_DATA "/disc-simple.iso", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["kind"], "udf");
    EXPECT_EQ(json["volumeIdentifier"], "DISC_SIMPLE");
    EXPECT_EQ(json["volumeSectors"], 1664);
    const nlohmann::json* bdmv = child(json["root"], "BDMV");
    ASSERT_TRUE(bdmv);
    const nlohmann::json* stream = child(*child(*bdmv, "STREAM"), "00000.m2ts");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->at("extentCount"), stream->at("extents").size());
    uint64_t bytes = 0;
    for (const auto& extent : stream->at("extents")) bytes += extent["size"].get<uint64_t>();
    // Together the extents must account for the whole file, with no padding counted in.
    EXPECT_EQ(bytes, stream->at("size").get<uint64_t>());
    EXPECT_EQ(stream->at("sector"), stream->at("extents")[0]["sector"]);
}

TEST(TMJLsCommand, FoldersHaveNoSectorsAndErrorsNameTheSource) {
    const LsRun folder = ls({TAMBER_TEST_DATA "/disc-simple", "--json"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    const nlohmann::json json = nlohmann::json::parse(folder.out);
    EXPECT_EQ(json["kind"], "folder");
    // A folder on disk has no disc sectors, so the key is present but null.
    EXPECT_TRUE(child(*child(json["root"], "BDMV"), "index.bdmv")->at("sector").is_null());

    const LsRun missing = ls({"/nonexistent/disc.iso"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("tamber ls: /nonexistent/disc.iso: ", 0), 0u) << missing.err;
    const LsRun notUdf = ls({TAMBER_TEST_DATA "/FIXTURES.md"});
    EXPECT_EQ(notUdf.status, 1);
    EXPECT_NE(notUdf.err.find("FIXTURES.md"), std::string::npos) << notUdf.err;
    EXPECT_EQ(ls({}).status, 2);
    EXPECT_EQ(ls({"a.iso", "b.iso"}).status, 2);
    EXPECT_EQ(ls({"a.iso", "--tree"}).status, 2);
}
