// `tamber import`, `tamber job` and `tamber info JOB`: every fixture disc and its image imported, the
// job described like its source, and a source renamed, changed or deleted after the import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

// Gives each test an empty `work` folder for jobs and for discs that get renamed or changed; the
// fixtures themselves are only read.
class TMJJobCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-job");
    }
    void TearDown() override { fs::remove_all(work); }

    // `info --json` without "source".
    static nlohmann::json infoWithoutSource(const std::string& path) {
        CliRun info = run({"info", path, "--json"});
        // Not ASSERT, which needs a function returning void. If the command fails without printing
        // JSON, the parse below throws and ends the test.
        EXPECT_EQ(info.status, 0) << info.err;
        nlohmann::json description = nlohmann::json::parse(info.out);
        description.erase("source");
        return description;
    }
    // `status` is what the command must return; the JSON is parsed in either case, because `job`
    // prints its description even when the source fails verification and the status is 1.
    static nlohmann::json jobJson(const std::string& job, int status) {
        CliRun shown = run({"job", job, "--json"});
        EXPECT_EQ(shown.status, status) << shown.err;
        return nlohmann::json::parse(shown.out);
    }

    fs::path work;
};
}  // namespace

TEST_F(TMJJobCommandTest, InfoOfAnImportedJobEqualsInfoOfItsSource) {
    ASSERT_TRUE(writeMenuDisc(work / "menu-disc"));
    for (const std::string& source : {fixture("disc-simple"), fixture("disc-simple.iso"), fixture("disc-multi"),
                                      fixture("edge-blankpl"), (work / "menu-disc").string()}) {
        SCOPED_TRACE(source);
        // The path is the same for all sources, so from the second round on the import has to
        // replace an existing job. The last job, made from menu-disc, is used again after the
        // loop.
        const std::string job = (work / "job.tamber").string();
        CliRun imported = run({"import", source, "-o", job});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "Wrote " + job + "\n");
        EXPECT_EQ(infoWithoutSource(job), infoWithoutSource(source));
        // The key left out of the comparison above: for a job it holds the path of the job file,
        // not that of the disc it was imported from.
        EXPECT_EQ(nlohmann::json::parse(run({"info", job, "--json"}).out)["source"], job);

        nlohmann::json shown = jobJson(job, 0);
        EXPECT_EQ(shown["job"], job);
        EXPECT_EQ(shown["source"], source);
        EXPECT_EQ(shown["sourceFound"], true);
        EXPECT_EQ(shown["sourceRenamed"], false);
        EXPECT_EQ(shown["verified"], true);
        EXPECT_TRUE(shown["verifyError"].is_null());
        EXPECT_EQ(shown["contentDigest"], infoWithoutSource(source)["contentDigest"]);
        EXPECT_EQ(shown["changes"], nlohmann::json::array());
    }
    // Here job.tamber still holds the last import. For a folder the folder's name serves as the
    // identifier, while the image below brings its own.
    EXPECT_EQ(jobJson((work / "job.tamber").string(), 0)["volumeIdentifier"], "menu-disc");
    ASSERT_EQ(run({"import", fixture("disc-simple.iso"), "-o", (work / "iso.tamber").string()}).status, 0);
    EXPECT_EQ(jobJson((work / "iso.tamber").string(), 0)["volumeIdentifier"], "DISC_SIMPLE");
}

TEST_F(TMJJobCommandTest, ASourceRenamedChangedOrDeletedAfterTheImport) {
    fs::copy(fixture("disc-simple"), work / "disc", fs::copy_options::recursive);
    const std::string job = (work / "job.tamber").string();
    ASSERT_EQ(run({"import", (work / "disc").string(), "-o", job}).status, 0);

    // The new name is in the same parent folder. The job must still find the disc, report the new
    // path and verify its contents, with a flag to tell of the rename.
    fs::rename(work / "disc", work / "renamed");
    nlohmann::json renamed = jobJson(job, 0);
    EXPECT_EQ(renamed["source"], (work / "renamed").string());
    EXPECT_EQ(renamed["sourceFound"], true);
    EXPECT_EQ(renamed["sourceRenamed"], true);
    EXPECT_EQ(renamed["verified"], true);
    EXPECT_EQ(run({"info", job}).status, 0);

    std::vector<uint8_t> clipInfo = readFile(work / "renamed/BDMV/CLIPINF/00000.clpi");
    // Flipping one bit keeps the file length, so the change has to be noticed by something other
    // than file size.
    clipInfo[40] ^= 1;
    writeFile(work / "renamed/BDMV/CLIPINF/00000.clpi", clipInfo);
    const std::string changedText = "Files in the job source have changed since the job was created.";
    // A failed verification gives status 1 but still a complete JSON document; the plain form
    // below splits the same news between standard error and standard output.
    nlohmann::json changed = jobJson(job, 1);
    EXPECT_EQ(changed["verified"], false);
    EXPECT_EQ(changed["verifyError"], changedText);
    CliRun changedRun = run({"job", job});
    // `job` puts its own name before the path; `info` below, given the same job, does not.
    EXPECT_EQ(changedRun.err, "tamber: job: " + job + ": " + changedText + "\n");
    EXPECT_NE(changedRun.out.find("Verified: no: " + changedText), std::string::npos) << changedRun.out;
    CliRun info = run({"info", job});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "tamber: " + job + ": " + changedText + "\n");

    // `tamber job` does not save the job: it still records the name the source had at the import.
    fs::remove_all(work / "renamed");
    const std::string goneText = "Job source “" + (work / "disc").string() + "” can no longer be found.";
    nlohmann::json gone = jobJson(job, 1);
    EXPECT_EQ(gone["sourceFound"], false);
    EXPECT_EQ(gone["verified"], false);
    EXPECT_EQ(gone["verifyError"], goneText);
    // With the source gone the digest can come from nowhere but the job file.
    EXPECT_EQ(gone["contentDigest"], changed["contentDigest"]);
    CliRun goneInfo = run({"info", job});
    EXPECT_EQ(goneInfo.status, 1);
    EXPECT_EQ(goneInfo.err, "tamber: " + job + ": " + goneText + "\n");
}

TEST_F(TMJJobCommandTest, RefusalsAreOneLineAndLeaveTheJobFileAsItWas) {
    fs::create_directories(work / "folder");
    // These three bytes have two uses: an existing output that a refused import must not touch,
    // and a file that is not a job.
    writeFile(work / "old.tamber", {'o', 'l', 'd'});
    const std::string old = (work / "old.tamber").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {"source without BDMV", {"import", fixture("ig-menu-stream"), "-o", old}, 1, "is not a disc source"},
        {"missing source", {"import", (work / "none").string(), "-o", old}, 1, "none\" does not exist."},
        {"output is a folder", {"import", fixture("disc-simple"), "-o", (work / "folder").string()}, 1,
         "is a folder: name the job file to write."},
        {"output folder missing", {"import", fixture("disc-simple"), "-o", (work / "none/job.tamber").string()}, 1, "cannot be created in"},
        {"no output", {"import", fixture("disc-simple")}, 2, "no output given (-o JOB.tamber)"},
        {"job that is not a job", {"job", old}, 1, "cannot be read: The document could not be read"},
        {"missing job", {"job", (work / "none.tamber").string()}, 1, "No such file or directory"},
        {"info of a job that is not a job", {"info", old}, 1, "cannot be read"},
        {"no job", {"job"}, 2, "no JOB given"},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        // Argument errors with status 2 are exempt: their text may run over several lines.
        if (c.status == 1) {
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.name << ": " << result.err;
            EXPECT_TRUE(result.out.empty()) << c.name;
        }
        EXPECT_EQ(readFile(old), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.name;
    }
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(work)) entries.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. The exact list proves that no refused import left a
    // temporary file or created the missing "none" folder.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder", "old.tamber"}));
    EXPECT_TRUE(fs::is_empty(work / "folder"));
    // rfind with position 0 can match at the start alone, so the usage line must come first.
    EXPECT_EQ(run({"help", "import"}).out.rfind("usage: tamber import SOURCE -o JOB.tamber\n", 0), 0u);
    EXPECT_EQ(run({"help", "job"}).out.rfind("usage: tamber job JOB [--json]\n", 0), 0u);
}
