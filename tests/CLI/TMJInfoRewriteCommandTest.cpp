/*
 * Runs the `info` and `rewrite` commands on fixture discs and checks exit status, standard output
 * and standard error. Fixtures under TAMBER_TEST_DATA are read in place; whatever a test damages
 * or writes goes into the `work` folder, which is made before and deleted after each test. `info`
 * is judged by its text and JSON, `rewrite` by comparing the files it wrote with their sources.
 * Bad discs must give status 1 and bad arguments status 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "CliTestSupport.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {

std::string disc(const char* name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

class TMJCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-cli");
    }
    void TearDown() override { fs::remove_all(work); }
    fs::path work;
};
}  // namespace

TEST_F(TMJCommandTest, InfoDescribesIndexAndMovieObjects) {
    CliRun text = run({"info", disc("disc-simple")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Index (version 0200): 1 titles"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("First play  HDMV interactive, access type 0, movie object 2"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Title 1     HDMV movie, access type 0, movie object 0"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Movie object 0: resume yes"), std::string::npos) << text.out;

    // The BDMV folder itself is accepted too, and JSON carries the same facts.
    CliRun json = run({"info", disc("disc-multi") + "/BDMV", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json info = nlohmann::json::parse(json.out);
    // The source is reported as the disc folder although BDMV inside it was given, so the command
    // has to step up one level. Normalising the expected path removes any dots or doubled slashes
    // that come with TAMBER_TEST_DATA.
    EXPECT_EQ(info["source"], fs::path(disc("disc-multi")).lexically_normal().string());
    EXPECT_EQ(info["contentDigest"].get<std::string>().size(), 40u);
    EXPECT_EQ(info["index"]["version"], "0200");
    // First play carries 0xFFFF where the titles count from 1, so this value must not be taken for
    // a title number.
    EXPECT_EQ(info["index"]["firstPlay"]["number"], 0xFFFF);
    EXPECT_EQ(info["index"]["firstPlay"]["movieObject"], 2);
    EXPECT_EQ(info["index"]["topMenu"]["kind"], "hdmv");
    EXPECT_TRUE(info["index"]["topMenu"]["bdjObject"].is_null());
    // A fatal check, since indexing past the end of a mutable JSON array would add null entries
    // instead of failing.
    ASSERT_EQ(info["index"]["titles"].size(), 1u);
    EXPECT_EQ(info["index"]["titles"][0]["number"], 1);
    ASSERT_EQ(info["movieObjects"].size(), 3u);
    EXPECT_EQ(info["movieObjects"][0]["resume"], true);
    EXPECT_EQ(info["movieObjects"][1]["menuCallMask"], false);
    const auto& command = info["movieObjects"][0]["commands"][0];
    // 24 hexadecimal digits are the 12 bytes of one navigation command.
    EXPECT_EQ(command["bytes"].get<std::string>().size(), 24u);
    EXPECT_FALSE(command["text"].get<std::string>().empty());
    // The same source gives the same digest in both forms.
    EXPECT_NE(run({"info", disc("disc-multi")}).out.find(info["contentDigest"].get<std::string>()), std::string::npos);
}

TEST_F(TMJCommandTest, RewriteWritesNavigationFilesByteIdentically) {
    for (const char* name : {"disc-simple", "disc-multi", "edge-blankpl"}) {
        const fs::path output = work / name;
        CliRun rewrite = run({"rewrite", disc(name), "-o", output.string()});
        ASSERT_EQ(rewrite.status, 0) << name << ": " << rewrite.err;
        EXPECT_NE(rewrite.out.find("BDMV/index.bdmv\n"), std::string::npos);
        std::size_t compared = 0;
        // The walk goes over the output, so source files that `rewrite` does not write are no
        // difference here; the count below keeps an empty output from passing.
        for (const auto& entry : fs::recursive_directory_iterator(output)) {
            if (!entry.is_regular_file()) continue;
            const fs::path relative = fs::relative(entry.path(), output);
            const std::vector<uint8_t> written = readFile(entry.path());
            const std::vector<uint8_t> original = readFile(fs::path(disc(name)) / relative);
            ++compared;
            if (relative.extension() != ".clpi") {
                EXPECT_EQ(written, original) << name << ": " << relative;
                continue;
            }
            // Clip information writers regenerate block addresses without the authoring tool's padding
            // and drop an empty extension block: same header, at most a few bytes shorter.
            ASSERT_GE(written.size(), 8u) << name << ": " << relative;
            EXPECT_TRUE(std::equal(written.begin(), written.begin() + 8, original.begin())) << name << ": " << relative;
            // The subtraction is unsigned: a file 4 bytes shorter gives 4 and passes, while one 4
            // bytes longer wraps to a huge number and fails, so one comparison covers both
            // directions.
            EXPECT_LE(original.size() - written.size(), 8u) << name << ": " << relative;
        }
        EXPECT_GE(compared, 4u) << name;
        EXPECT_FALSE(fs::exists(output / "BDMV/STREAM")) << name;
    }
    // Writing over the source itself is refused.
    const fs::path copy = work / "copy";
    // Works on a copy because a rewrite that went ahead would overwrite the fixture.
    fs::copy(disc("disc-simple"), copy, fs::copy_options::recursive);
    CliRun overSource = run({"rewrite", copy.string(), "-o", copy.string()});
    EXPECT_EQ(overSource.status, 1);
    EXPECT_NE(overSource.err.find("is the source \"" + copy.string() + "\""), std::string::npos) << overSource.err;
}

TEST_F(TMJCommandTest, BadInputIsOneLineNamingTheFileAndExitOne) {
    // `damage` breaks one thing in a fresh copy of disc-simple, and `message` is the part of the
    // error line that must name it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* message;
    } cases[] = {
        {"no BDMV folder", [](const fs::path& d) { fs::remove_all(d / "BDMV"); }, "is not a disc source"},
        {"index missing", [](const fs::path& d) { fs::remove(d / "BDMV/index.bdmv"); }, "\"BDMV/index.bdmv\" is missing"},
        {"index truncated", [](const fs::path& d) { fs::resize_file(d / "BDMV/index.bdmv", 90); }, "\"BDMV/index.bdmv\" is not valid"},
        {"movie objects truncated", [](const fs::path& d) { fs::resize_file(d / "BDMV/MovieObject.bdmv", 70); },
         "\"BDMV/MovieObject.bdmv\" is not valid: movie object"},
        {"wrong type indicator", [](const fs::path& d) {
             // Opening for both reading and writing keeps the rest of the file; writing alone
             // would truncate it and test a different error.
             std::fstream f(d / "BDMV/index.bdmv", std::ios::in | std::ios::out | std::ios::binary);
             f.write("IDNX", 4);
         }, "type indicator is \"IDNX\" instead of \"INDX\""},
        {"offset past end", [](const fs::path& d) {
             std::fstream f(d / "BDMV/index.bdmv", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(8);
             // The length is given because the bytes contain zeros. Read big-endian they are
             // 0x00004000, the 16384 of the expected message.
             f.write("\x00\x00\x40\x00", 4);
         }, "indexes start address 16384 leaves the file"},
        {"stray playlist file", [](const fs::path& d) { std::ofstream(d / "BDMV/PLAYLIST/readme.txt") << "x"; },
         "\"BDMV/PLAYLIST/readme.txt\" does not belong"},
    };
    for (const Case& c : cases) {
        const fs::path copy = work / "disc";
        // Starting from a new copy keeps the damage of one case out of the next.
        fs::remove_all(copy);
        fs::copy(disc("disc-simple"), copy, fs::copy_options::recursive);
        c.damage(copy);
        for (const char* command : {"info", "rewrite"}) {
            std::vector<std::string> arguments = {command, copy.string()};
            // Without an output `rewrite` ends with status 2, as checked at the end of this test,
            // and that would say nothing about the damaged disc.
            if (std::string(command) == "rewrite") arguments.insert(arguments.end(), {"-o", (work / "out").string()});
            CliRun result = run(arguments);
            EXPECT_EQ(result.status, 1) << c.name;
            EXPECT_TRUE(result.out.empty()) << c.name;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
            // The first line break must be the last character, which means exactly one line. Empty
            // text would pass too, as both sides become npos, but the message check above has
            // already failed then.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.name << ": " << result.err;
            EXPECT_EQ(result.err.rfind("tamber: ", 0), 0u) << c.name;
        }
    }
    EXPECT_EQ(run({"info"}).status, 2);
    EXPECT_EQ(run({"info", "a", "b"}).status, 2);
    EXPECT_EQ(run({"rewrite", disc("disc-simple")}).status, 2);
    EXPECT_EQ(run({"rewrite", disc("disc-simple"), "-o"}).status, 2);
}

TEST_F(TMJCommandTest, InfoReadsADiscImageLikeItsFolder) {
    CliRun folder = run({"info", disc("disc-simple"), "--json"});
    CliRun image = run({"info", disc("disc-simple.iso"), "--json"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    ASSERT_EQ(image.status, 0) << image.err;
    EXPECT_TRUE(image.err.empty()) << image.err;
    nlohmann::json fromFolder = nlohmann::json::parse(folder.out), fromImage = nlohmann::json::parse(image.out);
    EXPECT_EQ(fromImage["source"], fs::path(disc("disc-simple.iso")).lexically_normal().string());
    EXPECT_EQ(fromImage["contentDigest"], fromFolder["contentDigest"]);
    // The path is the one value that must differ, so it goes before the whole documents are
    // compared.
    fromImage.erase("source");
    fromFolder.erase("source");
    EXPECT_EQ(fromImage, fromFolder);
}
