// `tamber edit`: edits applied to a saved job and saved, the rewritten movie object file differing from
// the source in the edited command only, the changes `tamber job` lists, refused edits that leave the job
// file as it was, and bad usage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "TMBFormat.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

// Where command I of movie object 0 lies in MovieObject.bdmv: after the 50-byte header and the movie
// object's 4-byte record header, 12 bytes each.
constexpr std::size_t firstCommandOffset = 54;

// Every test works on one job file in its own folder. The import is left to the test, because the
// tests start from different discs.
class TMJEditCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-edit");
        job = (work / "job.tamber").string();
    }
    void TearDown() override { fs::remove_all(work); }
    // A failed assertion leaves only this helper, not the test that called it.
    void import(const std::string& source) {
        CliRun imported = run({"import", source, "-o", job});
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
    // Puts the command and the current job path before the edit words. A test that assigns another
    // path to job redirects this helper and changes() with it.
    CliRun edit(std::vector<std::string> words) {
        words.insert(words.begin(), {"edit", job});
        return run(words);
    }
    // Takes a job or a disc as source. Each call within a test names a folder of its own, so the
    // results do not mix. The status is checked with EXPECT because a fatal assertion cannot be
    // used in a function that returns a value.
    std::vector<uint8_t> rewrittenMovieObjects(const std::string& source, const std::string& folder) {
        CliRun rewritten = run({"rewrite", source, "-o", (work / folder).string()});
        EXPECT_EQ(rewritten.status, 0) << rewritten.err;
        return readFile(work / folder / "BDMV" / "MovieObject.bdmv");
    }
    nlohmann::json changes() {
        CliRun shown = run({"job", job, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        return nlohmann::json::parse(shown.out)["changes"];
    }

    fs::path work;
    std::string job;
};
}  // namespace

TEST_F(TMJEditCommandTest, ARewriteOfAnEditedJobDiffersFromTheSourceInTheEditedCommandOnly) {
    import(fixture("disc-simple"));
    const std::vector<uint8_t> source = readFile(fs::path(fixture("disc-simple")) / "BDMV" / "MovieObject.bdmv");
    // The baseline: an unedited job must give back the source's bytes, otherwise a later
    // difference could not be put down to the edit.
    ASSERT_EQ(rewrittenMovieObjects(job, "before"), source);

    // The three literals join into 24 hex digits, the 12 bytes of one command.
    const std::string hex = "20810000" "00000000" "00000000";  // Go to line 0
    CliRun edited = edit({"command", "0:1=" + hex});
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(edited.out, "Edit Command: command 0:1=" + hex + "\nWrote " + job + "\n");
    const std::vector<uint8_t> rewritten = rewrittenMovieObjects(job, "after");
    // Equal sizes are required before the loop indexes both files with the same position.
    ASSERT_EQ(rewritten.size(), source.size());
    // Command 1 starts at 54 + 12 = 66, so only bytes 66 to 77 may differ.
    const std::size_t offset = firstCommandOffset + 12;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (i < offset || i >= offset + 12) {
            ASSERT_EQ(rewritten[i], source[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(rewritten.begin() + offset, rewritten.begin() + offset + 12),
              (std::vector<uint8_t>{0x20, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(changes(), nlohmann::json::parse(R"([{"type": 4, "text": "MO Commands"}])"));

    // Setting the command back: the job equals its source again.
    CliRun back = edit({"command", "0:1=" + [&] {
                            // Spells the 12 source bytes from offset 66 as two hex digits each,
                            // which gives the 24 digits the edit takes.
                            std::string text;
                            for (std::size_t i = offset; i < offset + 12; ++i) text += TMBFormat("%.2X", source[i]);
                            return text;
                        }()});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(rewrittenMovieObjects(job, "back"), source);
    // The list compares the job with its source and is no log of edits: after two edits that
    // cancel out it is empty.
    EXPECT_EQ(changes(), nlohmann::json::array());
}

TEST_F(TMJEditCommandTest, EveryEditWordChangesTheJobAndJobListsTheChanges) {
    // Needs a disc with a menu, since menutype and button are refused for a clip without a menu
    // stream, as in disc-simple.
    ASSERT_TRUE(writeMenuDisc(work / "menu-disc"));
    import((work / "menu-disc").string());
    const std::string newJob = (work / "new.tamber").string();
    const std::vector<uint8_t> saved = readFile(job);
    // Eight edits in one run leave four changes. The command inserted at 0:0 is deleted again, and
    // movie object 3 is the one just added, so neither pair shows in the list. The flags, repeat,
    // menutype and button edits account for the four texts below.
    CliRun edited = edit({"insert", "0:0=000000000000000000000000", "delete", "0:0", "flags", "0:resume=1,menucall=0", "add-movie-object",
                          "remove-movie-object", "3", "repeat", "0:0=2", "menutype", "1:0=alwayson", "button",
                          "1:0:2:0=500000010000000100000002", "-o", newJob});
    ASSERT_EQ(edited.status, 0) << edited.err;
    // With -o the result goes to the new file and the job that was read keeps its bytes.
    EXPECT_EQ(readFile(job), saved);
    // From here on the helpers read and write the edited job.
    job = newJob;
    std::vector<std::string> texts;
    for (const auto& change : changes()) texts.push_back(change["text"]);
    EXPECT_EQ(texts, (std::vector<std::string>{"MO Attributes", "PL Length 0", "Elementary 1 PID 0x1400", "Button Commands 1 PID 0x1400"}));
    CliRun shown = run({"job", job});
    EXPECT_NE(shown.out.find("Changes:\n  MO Attributes\n  PL Length 0\n"), std::string::npos) << shown.out;

    // The repeat count is already 2 from the run above. Setting it again is reported as unchanged,
    // yet it succeeds and the job is still written, this time over itself because no -o is given.
    CliRun same = edit({"repeat", "0:0=2"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "repeat 0:0=2: unchanged\nWrote " + job + "\n");
}

TEST_F(TMJEditCommandTest, ARefusedEditLeavesTheJobFileAsItWas) {
    import(fixture("disc-simple"));
    const std::vector<uint8_t> saved = readFile(job);
    // These edits are well formed but do not fit the job, hence status 1. In the second case a
    // valid command edit comes before the refused repeat: the run saves all of its edits or none,
    // so the first one must not reach the file either.
    struct Case {
        std::vector<std::string> words;
        const char* line;
    } cases[] = {
        {{"repeat", "0:0=256"}, "repeat 0:0=256: The play item repeat count could not be incremented."},
        {{"command", "0:0=000000000000000000000000", "repeat", "0:0=300"}, "repeat 0:0=300: The play item repeat count could not be incremented."},
        {{"remove-movie-object", "0"},
         "remove-movie-object 0: Only movie objects that were previously added to the original BDMV content may be removed."},
        {{"menutype", "0:0=popup"}, "menutype 0:0=popup: clip 00000 has no menu stream in this job"},
        {{"delete", "9:0"}, "delete 9:0: movie object 9 does not exist: the job has 3 movie objects"},
        {{"delete", "0:40"}, "delete 0:40: movie object 0 has"},
        {{"repeat", "7:0=1"}, "repeat 7:0=1: playlist 00007 does not exist in this job"},
        {{"button", "0:0:0:0=000000000000000000000000"}, "button 0:0:0:0=000000000000000000000000: clip 00000 has no menu stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CliRun refused = edit(c.words);
        EXPECT_EQ(refused.status, 1);
        // Only the start of the message is compared, so an entry may stop early, as "movie object
        // 0 has" does before the count of commands.
        EXPECT_EQ(refused.err.rfind(std::string("tamber: edit: ") + c.line, 0), 0u) << refused.err;
        // One line end means one message: a refusal prints no usage line after it.
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
        // Checked after every case, since all of them share the one job file.
        EXPECT_EQ(readFile(job), saved);
    }
}

TEST_F(TMJEditCommandTest, BadUsageNamesTheEdit) {
    import(fixture("disc-simple"));
    // Here the words themselves cannot be read, which gives status 2 whatever the job holds.
    // "0:1=1234" has 4 digits instead of 24, and "resume=2" is neither 0 nor 1. By contrast, a
    // repeat count of 256 reads as a number and is refused with status 1 in the test above.
    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "no EDIT given"},
        {{"rename", "0"}, "unknown edit \"rename\""},
        {{"command"}, "edit \"command\" needs its argument (MO:I=HEX)"},
        {{"command", "0:1=1234"}, "\"command 0:1=1234\": HEX takes 24 hex digits, the 12 bytes of the command"},
        {{"command", "0=000000000000000000000000"}, "\"command 0=000000000000000000000000\" does not read as command MO:I=HEX"},
        {{"flags", "0:resume=2"}, "\"flags 0:resume=2\": the flags are resume, menucall and titlesearch, each once, =0 or =1"},
        {{"menutype", "1:0=sideways"}, "\"menutype 1:0=sideways\": the menu type is alwayson or popup"},
        {{"repeat", "0:x=1"}, "\"repeat 0:x=1\" does not read as repeat PLAYLIST:ITEM=N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliRun wrong = edit(c.words);
        EXPECT_EQ(wrong.status, 2);
        // The message may stand anywhere in the output, so this test does not fix the text around
        // it.
        EXPECT_NE(wrong.err.find(c.message), std::string::npos) << wrong.err;
    }
}
