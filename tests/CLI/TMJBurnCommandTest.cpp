// `tamber burn`, `tamber erase` and `tamber drives` on stdio: pseudo-drives over files in the test
// folder (never a real drive): the burned bytes equal the exported image, a pre-sized medium too small
// for the volume is refused before anything is written, the question before burning, and the JSON of
// `tamber drives`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;

// Each test gets an empty folder and a job freshly imported from disc-simple. The pseudo-drives
// and images made through the helpers lie in that folder, so removing it leaves nothing for the
// next test.
class TMJBurnCommandTest : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test goes on with a job that
    // was not written.
    void SetUp() override {
        work = freshTestFolder("tamber-burn");
        job = (work / "job.tamber").string();
        CliRun imported = run({"import", (testData / "disc-simple").string(), "-o", job});
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
    void TearDown() override { fs::remove_all(work); }
    // Names a drive without making its file: a test that wants a medium of a given size writes the
    // file first, and otherwise the file does not exist when the command starts.
    std::string pseudoDrive(const std::string& name) const { return "stdio:" + (work / name).string(); }

    fs::path work;
    std::string job;
};
}  // namespace

TEST_F(TMJBurnCommandTest, TheBurnedBytesAreTheExportedImage) {
    // The export and the burn are two runs, perhaps in different seconds. One fixed epoch for both
    // keeps the time of the run out of the byte comparison.
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    CliRun exported = run({"export", job, "-o", (work / "image.iso").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    CliRun burned = run({"burn", job, "--drive", pseudoDrive("medium.bin"), "--yes"});
    ASSERT_EQ(burned.status, 0) << burned.err;
    const std::vector<uint8_t> image = readFile(work / "image.iso");
    EXPECT_TRUE(readFile(work / "medium.bin") == image) << "the burned bytes differ from the exported image";
    // The searched text stops after "stdio file, " because the rest of the question line is not
    // fixed by this test.
    EXPECT_NE(burned.out.find("Burn \"disc-simple\" (4832 sectors) to \"" + pseudoDrive("medium.bin") + "\" (stdio file, "),
              std::string::npos) << burned.out;
    // No --no-verify is given, so the burn also reads the medium back. The digest after "SHA-1 "
    // is left unchecked.
    EXPECT_NE(burned.out.find("Burned 4832 sectors to \"" + pseudoDrive("medium.bin") + "\" and read them back: SHA-1 "),
              std::string::npos) << burned.out;
    EXPECT_EQ(burned.err, "");
}

TEST_F(TMJBurnCommandTest, APreSizedMediumTooSmallIsRefusedBeforeWriting) {
    // 2 MiB in sectors of 2048 bytes is 1024 sectors, fewer than the 4832 needed. The fill byte is
    // not zero, so even zeros written to the medium would show in the comparison below.
    const std::vector<uint8_t> pattern(2 * 1024 * 1024, 0x5A);
    writeFile(work / "small.bin", pattern);
    CliRun refused = run({"burn", job, "--drive", pseudoDrive("small.bin"), "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tamber: burn: The volume needs 4832 sectors, but the medium in \"" + pseudoDrive("small.bin") +
                               "\" has only 1024 free sectors: nothing was written.\n");
    EXPECT_TRUE(readFile(work / "small.bin") == pattern) << "the medium was written";
}

TEST_F(TMJBurnCommandTest, AsksBeforeBurningAndWritesNothingUnlessTheAnswerIsYes) {
    struct Case {
        std::string answer;
        int status;
        bool burned;
    };
    // Spaces around the answer and its case do not matter, so " YES \n" counts as yes. The empty
    // string stands for an input that ends before an answer, which counts as no, as does a word
    // like "sure".
    const std::vector<Case> cases = {{"y\n", 0, true}, {" YES \n", 0, true}, {"n\n", 1, false}, {"", 1, false}, {"sure\n", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("answer \"" + c.answer + "\"");
        // An accepted answer leaves its file behind, which would make the existence check fail for
        // the refused answers that follow.
        fs::remove(work / "asked.bin");
        CliRun asked = runWithInput({"burn", job, "--drive", pseudoDrive("asked.bin"), "--no-verify"}, c.answer);
        EXPECT_EQ(asked.status, c.status) << asked.err;
        // The question is the first thing on standard error, so standard output stays free of it.
        EXPECT_EQ(asked.err.find("Burn? [y/N] "), 0u) << asked.err;
        EXPECT_EQ(fs::exists(work / "asked.bin"), c.burned);
        if (!c.burned) EXPECT_NE(asked.err.find("tamber: burn: nothing was burned\n"), std::string::npos) << asked.err;
    }
}

TEST_F(TMJBurnCommandTest, RefusesDrivesThatCannotDoWhatIsAsked) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Status 1 means that the command was understood but the drive cannot serve it; a missing
    // --drive is bad usage and gives 2. The second case names the job file itself as the medium,
    // which a burn would overwrite.
    const std::vector<Case> cases = {
        {{"burn", job, "--drive", "stdio:/dev/null", "--yes"}, 1, "cannot be read back (a write-only pseudo-drive): give --no-verify"},
        {{"burn", job, "--drive", "stdio:" + job, "--yes"}, 1, "is the source"},
        {{"burn", job, "--drive", "stdio:" + (work / "missing" / "x.bin").string(), "--yes"}, 1, "No drive \"stdio:"},
        {{"burn", job, "--yes"}, 2, "no drive given (--drive DEVICE)"},
        {{"erase", "--drive", pseudoDrive("erase.bin"), "--yes"}, 1, "(stdio file) cannot be erased"},
    };
    for (const Case& c : cases) {
        // In the burn cases that name a drive, index 3 is that drive. The case without one has
        // three words, so index 1, the job, is taken instead of reading past the end.
        SCOPED_TRACE(c.arguments[3 < c.arguments.size() ? 3 : 1]);
        CliRun refused = run(c.arguments);
        EXPECT_EQ(refused.status, c.status);
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    }
    // A refused erase must not create the file that the pseudo-drive names either.
    EXPECT_FALSE(fs::exists(work / "erase.bin"));
}

TEST_F(TMJBurnCommandTest, DrivesDescribesEachDriveAndItsMediumAsJson) {
    // 4 MiB divided by 2048 bytes gives the 2048 sectors expected further down.
    const std::vector<uint8_t> sized(4 * 1024 * 1024, 0);
    writeFile(work / "sized.bin", sized);
    CliRun listed = run({"drives", pseudoDrive("sized.bin"), pseudoDrive("new.bin"), "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json drives = nlohmann::json::parse(listed.out);
    ASSERT_TRUE(drives.is_array());
    ASSERT_EQ(drives.size(), 2u);
    const std::vector<std::string> driveKeys = {"device", "vendor", "model", "writesBD", "writesDVD", "media"};
    const std::vector<std::string> mediaKeys = {"profile", "layers", "sectors", "freeSectors", "blank", "rewritable"};
    for (const nlohmann::json& drive : drives) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : drive.items()) keys.push_back(key);
        // Both lists are sorted, so the order of the keys does not matter but the set must match
        // exactly: a key added to a drive's JSON has to be added to driveKeys too. The media keys
        // are only checked for presence, so extra ones pass there.
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> expected = driveKeys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        ASSERT_TRUE(drive["media"].is_object());
        for (const std::string& key : mediaKeys) EXPECT_TRUE(drive["media"].contains(key)) << key;
        EXPECT_TRUE(drive["writesBD"].get<bool>());
        EXPECT_EQ(drive["media"]["profile"], "stdio file");
        EXPECT_EQ(drive["media"]["layers"], 1);
    }
    // The drives come back in the order of the arguments: index 0 is the file of fixed size, index
    // 1 the one that does not exist.
    EXPECT_EQ(drives[0]["device"], pseudoDrive("sized.bin"));
    EXPECT_EQ(drives[0]["media"]["sectors"], 2048);
    EXPECT_EQ(drives[0]["media"]["freeSectors"], 2048);
    EXPECT_GT(drives[1]["media"]["freeSectors"].get<uint64_t>(), 2048u);
    EXPECT_FALSE(fs::exists(work / "new.bin")) << "describing a pseudo-drive made its file";
}
