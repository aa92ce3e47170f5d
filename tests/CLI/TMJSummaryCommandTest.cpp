// `tamber summary`: the summary image of a job holds the source's navigation files whole, the first 6144
// bytes of each stream file and the job; imported again it restores the job's navigation, which can be
// read and traced, while `tamber job` and `tamber export` find that its source does not verify. Two runs
// with SOURCE_DATE_EPOCH write the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "TMDContent.h"
#include "TMJJobDocument.h"
#include "TMJModel.h"
#include "TMJStrings.h"
#include "TMJSummaryImageExtraction.h"
#include "TestCommands.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;
// Used by the interrupt test, which needs a process of its own that it can send a signal to.
const std::string tamberProgram = TAMBER_BINARY_DIR "/TMJ/CLI/tamber";

using FileMap = std::map<std::string, TMBValue::Bytes>;

// Fills a map passed in rather than returning one, because ASSERT needs a void function. With an
// empty path at the root, keys look like /BDMV/index.bdmv. Folders get no entry of their own, so
// an empty one leaves no trace in the map.
void addFilesOfDirectory(TMBSourceDirectory& directory, const std::string& path, FileMap& files) {
    for (std::size_t i = 0; i < directory.countOfDirectoryNodes(); ++i) {
        TMBRef<TMBSourceNode> node = directory.objectInDirectoryNodesAtIndex(i);
        const std::string nodePath = path + "/" + node->nodeName();
        if (TMBSourceDirectory* subdirectory = node->asDirectory()) {
            addFilesOfDirectory(*subdirectory, nodePath, files);
            continue;
        }
        std::optional<TMBValue::Bytes> data = TMBSourceVolume::allDataFromSourceFile(node.get());
        // A failure leaves this call alone: callers further up the recursion go on with their next
        // node, and the test is already marked as failed.
        ASSERT_TRUE(data) << nodePath;
        files[nodePath] = *data;
    }
}

// Every file of a source (folder or image) by its path from the root, read through tamber's source
// volumes.
FileMap filesOfSource(const fs::path& source) {
    // On failure the test is marked as failed and the map stays empty, so callers need no check of
    // their own. The map holds copies of the data and does not depend on the model afterwards.
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(source.string(), nullptr, &error);
    FileMap files;
    EXPECT_TRUE(model) << (error ? error->localizedDescription() : source.string());
    if (!model) return files;
    addFilesOfDirectory(*model->sourceVolume()->rootDirectory(), "", files);
    model->cancelTransaction();
    return files;
}

// The navigation a job holds, as its files would be written: index, movie objects, playlists and clip
// information by name.
FileMap navigationOfJob(const fs::path& job) {
    // Two jobs have the same navigation if their maps are equal in names and bytes. The extension
    // is part of the key, so a playlist and a clip information file with the same number do not
    // overwrite each other.
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJJobDocument::modelWithFile(job.string(), &error);
    FileMap files;
    EXPECT_TRUE(model) << (error ? error->localizedDescription() : job.string());
    if (!model) return files;
    TMDContent& content = *model->bdmvContent();
    files["index.bdmv"] = *content.indexFile()->asFileData();
    files["MovieObject.bdmv"] = *content.movieObjectFile()->asFileData();
    for (const TMBValue& key : content.playlists()->allKeys())
        files[TMDContent::fileNameWithFileNumberNumber(key, "mpls")] = *content.objectInPlaylistsForKey(key)->asFileData();
    for (const TMBValue& key : content.clipInfos()->allKeys())
        files[TMDContent::fileNameWithFileNumberNumber(key, "clpi")] = *content.objectInClipInfosForKey(key)->asFileData();
    model->cancelTransaction();
    return files;
}

// Goes by the folder and not by the extension: a file outside /BDMV/STREAM/ does not count as a
// stream, whatever its size.
bool isStreamFile(const std::string& path) { return path.rfind("/BDMV/STREAM/", 0) == 0; }

// SetUp makes just the empty folder, since the tests import different sources and one of them
// counts what is left in the folder.
class TMJSummaryCommandTest : public testing::Test {
protected:
    void SetUp() override { work = freshTestFolder("tamber-summary"); }
    void TearDown() override { fs::remove_all(work); }

    // A copy of disc-simple whose stream folder also holds a stream of exactly one aligned unit (6144
    // bytes, cut from the clip's stream) and an empty one: streams that are not longer than their head.
    fs::path discWithShortStreams() {
        const fs::path disc = work / "short-streams";
        fs::copy(testData / "disc-simple", disc, fs::copy_options::recursive);
        const std::vector<uint8_t> stream = readFile(disc / "BDMV/STREAM/00000.m2ts");
        // Exactly 6144 bytes is the boundary: the head is then the whole file. The copied stream
        // must be at least this long for the range to be valid.
        writeFile(disc / "BDMV/STREAM/00001.m2ts", std::vector<uint8_t>(stream.begin(), stream.begin() + 6144));
        writeFile(disc / "BDMV/STREAM/00002.m2ts", {});
        return disc;
    }

    fs::path work;
};
}  // namespace

TEST_F(TMJSummaryCommandTest, TheImageHoldsNavigationStreamHeadsAndTheJobAndRestoresTheJob) {
    struct Case {
        const char* name;
        fs::path source;
        std::string volumeIdentifier;
    };
    // A folder gives the job its own name as volume identifier, so "short-streams" is the name of
    // the folder built above. The image has an identifier of its own, "DISC_SIMPLE", which differs
    // from its file name.
    const std::vector<Case> cases = {
        {"folder", testData / "disc-simple", "disc-simple"},
        {"image", testData / "disc-simple.iso", "DISC_SIMPLE"},
        {"short streams", discWithShortStreams(), "short-streams"},
    };
    // Taken from the program's own table, so a change of wording does not break the test.
    const std::string changed = TMJStrings::table().text(TMJMessage::sourceFilesChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = work / c.name;
        // A folder for each case keeps one case from finding the job or images of another.
        fs::create_directories(folder);
        const fs::path job = folder / "job.tamber", summary = folder / "summary.iso", restored = folder / "restored.tamber";
        ASSERT_EQ(run({"import", c.source.string(), "-o", job.string()}).status, 0);
        // The edits give the job something that its source lacks. Without them, a summary that
        // lost the job could still pass as restored.
        CliRun edited = run({"edit", job.string(), "add-movie-object", "insert", "0:0=000000000000000000000000"});
        ASSERT_EQ(edited.status, 0) << edited.err;

        CliRun written = run({"summary", job.string(), "-o", summary.string()});
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "Wrote " + summary.string() + "\n");
        EXPECT_EQ(written.err, "");

        // Every file of the source, stream files cut to their first 6144 bytes, and the saved job.
        const FileMap sourceFiles = filesOfSource(c.source);
        // The expected files come from the source and not from the edited job: the navigation
        // files in the summary are the unedited ones, and the edits travel in the job file alone.
        FileMap expected;
        // Streams of 6144 and 0 bytes fail the > 6144 test and are expected whole, which also
        // keeps begin() + 6144 from running past their end.
        for (const auto& [path, data] : sourceFiles)
            expected[path] = isStreamFile(path) && data.size() > 6144 ? TMBValue::Bytes(data.begin(), data.begin() + 6144) : data;
        const std::vector<uint8_t> jobBytes = readFile(job);
        // The job must appear at the root, byte for byte as saved, under the name that the import
        // looks for.
        expected["/" + TMJSummaryImageExtraction::archiveFileName()] = TMBValue::Bytes(jobBytes.begin(), jobBytes.end());
        const FileMap summaryFiles = filesOfSource(summary);
        // Together with the lookups below, equal counts prove that the summary holds no file
        // beyond the expected ones.
        EXPECT_EQ(summaryFiles.size(), expected.size());
        for (const auto& [path, data] : expected) {
            auto found = summaryFiles.find(path);
            ASSERT_NE(found, summaryFiles.end()) << path;
            // Comparing inside EXPECT_TRUE keeps a failure short: it prints the two sizes instead
            // of both files.
            EXPECT_TRUE(found->second == data) << path << ": " << found->second.size() << " bytes, expected " << data.size();
        }
        CliRun listed = run({"ls", summary.string(), "--json"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(nlohmann::json::parse(listed.out)["volumeIdentifier"], c.volumeIdentifier);

        // Imported again: the job with its edits, whose source does not verify.
        CliRun imported = run({"import", summary.string(), "-o", restored.string()});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_TRUE(navigationOfJob(restored) == navigationOfJob(job));
        CliRun original = run({"job", job.string(), "--json"});
        CliRun reopened = run({"job", restored.string(), "--json"});
        ASSERT_EQ(original.status, 0) << original.err;
        // Status 1 does not mean that there is no output: the job is still printed as JSON, which
        // is parsed below, while the reason goes to the error stream.
        EXPECT_EQ(reopened.status, 1);
        EXPECT_EQ(reopened.err, "tamber: job: " + restored.string() + ": " + changed + "\n");
        const nlohmann::json before = nlohmann::json::parse(original.out), after = nlohmann::json::parse(reopened.out);
        EXPECT_EQ(after["verified"], false);
        EXPECT_EQ(after["verifyError"], changed);
        // The restored job names the summary as its source. Digest and changes still come from the
        // original job, and as the summary's streams are cut, the two cannot match.
        EXPECT_EQ(after["source"], summary.string());
        EXPECT_EQ(after["contentDigest"], before["contentDigest"]);
        EXPECT_EQ(after["changes"], before["changes"]);
        EXPECT_FALSE(after["changes"].empty());

        CliRun exported = run({"export", restored.string(), "-o", (folder / "out.iso").string()});
        EXPECT_EQ(exported.status, 1);
        EXPECT_NE(exported.err.find(changed), std::string::npos) << exported.err;
        // The refusal must come without leaving an image behind, not even a partial one.
        EXPECT_FALSE(fs::exists(folder / "out.iso"));

        CliRun traced = run({"trace", summary.string(), "--fast", "--json"});
        CliRun tracedSource = run({"trace", c.source.string(), "--fast", "--json"});
        EXPECT_EQ(traced.status, 0) << traced.err;
        // Tracing works although the source does not verify, and its output must equal that of the
        // full source, so the cut streams make no difference to it.
        EXPECT_EQ(traced.out, tracedSource.out);
    }
}

TEST_F(TMJSummaryCommandTest, TwoRunsWriteTheSameBytesUnderSourceDateEpoch) {
    const std::string job = (work / "job.tamber").string();
    ASSERT_EQ(run({"import", (testData / "disc-simple.iso").string(), "-o", job}).status, 0);
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    // The first run uses Central European time and the loop then switches to UTC+9. At the fixed
    // epoch the two are eight hours apart, so a local time or offset written into the image would
    // make the bytes differ.
    ScopedEnvironmentVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The second target already exists, so the comparison also covers replacing a file: nothing of
    // the old content may remain.
    writeFile(work / "second.iso", {'o', 'l', 'd'});
    std::vector<std::vector<uint8_t>> images;
    for (const char* name : {"first.iso", "second.iso"}) {
        CliRun written = run({"summary", job, "-o", (work / name).string()});
        ASSERT_EQ(written.status, 0) << written.err;
        images.push_back(readFile(work / name));
        zone.set("JST-9");
    }
    EXPECT_TRUE(images[0] == images[1]) << "the images differ";
}

TEST_F(TMJSummaryCommandTest, BadUsageAndUnusableTargetsWriteNothing) {
    const std::string job = (work / "job.tamber").string();
    ASSERT_EQ(run({"import", (testData / "disc-simple").string(), "-o", job}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // The last case names the job as its own output, which has to be refused before anything is
    // written, or the job would be lost.
    const std::vector<Case> cases = {
        {{"summary", job}, 2, "no output given (-o SUMMARY.iso)"},
        {{"summary", job, "-o", work.string()}, 1, "is a folder"},
        {{"summary", (work / "missing.tamber").string(), "-o", (work / "out.iso").string()}, 1, "missing.tamber"},
        {{"summary", job, "-o", (work / "no-such-folder/out.iso").string()}, 1, "no-such-folder"},
        {{"summary", job, "-o", job}, 1, "\"" + job + "\" is the source \"" + job + "\""},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.message << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Failures with status 1 must be reported in exactly one line. Usage errors are left out
        // of this check.
        if (c.status == 1) { EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err; }
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) names.push_back(entry.path().filename().string());
    // The job must be the one entry left, so neither an output, a temporary file nor the missing
    // folder was created. With a single name expected, the unspecified order of the directory
    // iterator does not matter.
    EXPECT_EQ(names, (std::vector<std::string>{"job.tamber"}));
}

TEST_F(TMJSummaryCommandTest, AnInterruptLeavesTheOldImage) {
    // A large file outside the stream folder is copied whole, which keeps the writing busy.
    fs::copy(testData / "disc-simple", work / "disc", fs::copy_options::recursive);
    writeFile(work / "disc/LARGE/large.bin", {1});
    // Extends the one-byte file to 4 GiB without writing the data here. The 64-bit type is needed
    // because 4 << 30 does not fit in a 32-bit int.
    fs::resize_file(work / "disc/LARGE/large.bin", uint64_t{4} << 30);
    const std::string job = (work / "job.tamber").string();
    ASSERT_EQ(run({"import", (work / "disc").string(), "-o", job}).status, 0);
    // The output gets a folder of its own, so that a second entry in it can only come from the
    // running command.
    fs::create_directories(work / "out");
    writeFile(work / "out/out.iso", {'o', 'l', 'd'});
    int status = 0;
    // Runs the command in the background and polls until the folder holds more than out.iso, the
    // sign that writing has begun, for about 30 seconds at most (3000 * 0.01). ls -A also counts
    // hidden names. Signalling at once could hit the program before it had written anything.
    const std::string output = runCommand(
        "cd '" + (work / "out").string() + "' && '" + tamberProgram + "' summary '" + job + "' -o out.iso 2>&1 & pid=$!; "
        "for i in $(seq 1 3000); do [ \"$(ls -A '" + (work / "out").string() + "' | wc -l)\" -gt 1 ] && break; sleep 0.01; done; "
        "kill -TERM $pid; wait $pid; echo \"status=$?\"", status);
    // 143 is 128 + 15, the shell's status for SIGTERM. The message names a bare "out.iso" because
    // the command ran inside the folder with a relative path.
    EXPECT_NE(output.find("status=143"), std::string::npos) << output;
    EXPECT_NE(output.find("tamber: summary: cancelled by SIGTERM; \"out.iso\" was not written"), std::string::npos) << output;
    EXPECT_EQ(readFile(work / "out/out.iso"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work / "out")) left.push_back(entry.path().filename().string());
    // The second entry that the loop waited for must be gone again, leaving the old image alone.
    EXPECT_EQ(left, (std::vector<std::string>{"out.iso"}));
}

// A source that carries a saved job at its root is imported as that job; its summary carries the job
// as it is now, not the older one, so importing the summary restores the latest edits.
TEST_F(TMJSummaryCommandTest, AJobCarriedByTheSourceIsReplacedByTheSummarizedJob) {
    const fs::path carrier = work / "carrier";
    fs::copy(testData / "disc-simple", carrier, fs::copy_options::recursive);
    const std::string older = (work / "older.tamber").string(), job = (work / "job.tamber").string();
    ASSERT_EQ(run({"import", (testData / "disc-simple").string(), "-o", older}).status, 0);
    ASSERT_EQ(run({"edit", older, "add-movie-object"}).status, 0);
    // Placed at the root of the carrier, where the import finds a saved job.
    fs::copy_file(older, carrier / "older.tamber");
    ASSERT_EQ(run({"import", carrier.string(), "-o", job}).status, 0);
    // Makes the job differ from the older one. Otherwise the summary could carry either of them
    // and the test would not notice.
    CliRun edited = run({"edit", job, "flags", "0:resume=0"});
    ASSERT_EQ(edited.status, 0) << edited.err;

    const fs::path summary = work / "summary.iso", restored = work / "restored.tamber";
    CliRun written = run({"summary", job, "-o", summary.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    const FileMap files = filesOfSource(summary);
    // Of the source's files, the older job is the one left out. Its successor has a different
    // name, so both could otherwise end up side by side.
    EXPECT_EQ(files.count("/older.tamber"), 0u);
    EXPECT_EQ(files.count("/" + TMJSummaryImageExtraction::archiveFileName()), 1u);
    ASSERT_EQ(run({"import", summary.string(), "-o", restored.string()}).status, 0);
    EXPECT_TRUE(navigationOfJob(restored) == navigationOfJob(job));
    // Confirms that the flag edit really changes the navigation, without which the check above
    // would prove nothing about which job was restored.
    EXPECT_FALSE(navigationOfJob(restored) == navigationOfJob(older));
}
