// `tamber set` and `tamber layout JOB`: each setting one undoable change saved with the job (shown by
// `tamber job`), refused values that leave the job file as it was, -o NEWJOB, bad usage; the layout of
// a job with its BACKUP mirrors, AACS groups (first, behind the layer break, last; none without AACS)
// and a dual-layer break on an allowed sector, and the problems of the job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMDMovieObjectFile.h"
#include "TMJJobDocument.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

// Tests here start from a job imported from the disc-simple folder into a test folder of their
// own. They change it through the command line and read it back as JSON, so what they check is the
// saved file and not state in memory.
class TMJSetLayoutCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-set");
        job = (work / "job.tamber").string();
        // A failed import is fatal: googletest then skips the test body, so no test runs against a
        // missing job, and TearDown still removes the folder.
        CliRun imported = run({"import", fixture("disc-simple"), "-o", job});
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
    void TearDown() override { fs::remove_all(work); }
    // Puts "set" and the job path in front, so callers pass options alone. For example
    // {"--layers", "2"} runs as set JOB --layers 2.
    CliRun set(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"set", job});
        return run(arguments);
    }
    // Uses EXPECT because googletest's ASSERT macros need a function that returns void. The job
    // must verify, since a nonzero exit status counts as a failure here.
    Json shownJob(const std::string& path) {
        CliRun shown = run({"job", path, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        return Json::parse(shown.out);
    }
    Json layout(const std::string& path) {
        CliRun shown = run({"layout", path, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        return Json::parse(shown.out);
    }
    // Returns a pointer into the layout passed in, or null if no node has the name. The caller
    // must keep that layout in a variable for as long as it uses the pointer, because a temporary
    // would leave it dangling.
    static const Json* nodeNamed(const Json& layout, const std::string& name) {
        for (const Json& node : layout["nodes"])
            if (node["name"] == name) return &node;
        return nullptr;
    }
    // Returns a copy, or JSON null if no group has the name. Indexing that null directly as a
    // non-const temporary gives null again, so an unlisted group and one whose start is null
    // compare alike. Stored in a const variable, the null makes indexing throw instead.
    static Json groupNamed(const Json& layout, const std::string& name) {
        for (const Json& group : layout["groups"])
            if (group["name"] == name) return group;
        return Json();
    }

    fs::path work;
    std::string job;
};
}  // namespace

TEST_F(TMJSetLayoutCommandTest, EachSettingIsSavedWithTheJobUnderItsUndoName) {
    // The options are deliberately not in the order of the output below. Settings are reported in
    // a fixed order with the medium before the diameter, which matters because 8 cm is refused
    // unless the medium is DVD.
    CliRun changed = set({"--volume-id", " NEW_DISC ", "--isan", "0000-0000-9E59-0000-O", "--author", "A. Author", "--studio", "Studio 9",
                          "--media", "dvd", "--diameter", "8", "--layers", "2", "--format", "burning", "--avchd", "on",
                          "--managed-copy-uri", "https://example.invalid/mc"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    // The message repeats the argument as typed, which is why two spaces follow --volume-id: one
    // separates the option and one belongs to the value.
    EXPECT_EQ(changed.out,
              "Change Media Format: --media dvd\n"
              "Change Media Format: --diameter 8\n"
              "Change Media Format: --layers 2\n"
              "Change Output Format: --format burning\n"
              "Change Output Format: --avchd on\n"
              "Change Volume Identifier: --volume-id  NEW_DISC \n"
              "Change ISAN: --isan 0000-0000-9E59-0000-O\n"
              "Change Author: --author A. Author\n"
              "Change Authoring Studio: --studio Studio 9\n"
              "Change Managed Copy URI: --managed-copy-uri https://example.invalid/mc\n"
              "Wrote " + job + "\n");
    const Json shown = shownJob(job);
    // The stored identifier has lost the spaces around it, unlike the one in the message.
    EXPECT_EQ(shown["volumeIdentifier"], "NEW_DISC");
    // Comparing the whole object also catches added or missing keys. Diameter and layers come back
    // as numbers and avchd as a boolean, although all were given as text. lockOffsets is false
    // because the job came from a folder.
    EXPECT_EQ(shown["authoring"], Json::parse(R"({"isan": "0000-0000-9E59-0000-O", "author": "A. Author", "studio": "Studio 9",
        "media": "dvd", "diameter": 8, "layers": 2, "format": "burning", "avchd": true,
        "managedCopyURI": "https://example.invalid/mc", "lockOffsets": false})"));
    // Setting what the job already has changes nothing.
    CliRun again = set({"--layers", "2", "--media", "dvd"});
    EXPECT_EQ(again.status, 0) << again.err;
    // Unchanged settings are still reported in the fixed order, medium first, and the job is
    // written all the same.
    EXPECT_EQ(again.out, "--media dvd: unchanged\n--layers 2: unchanged\nWrote " + job + "\n");
    // Back to BD: the size goes back to 12 cm.
    ASSERT_EQ(set({"--media", "bd"}).status, 0);
    // No --diameter was given, so the change from 8 to 12 comes from the change of medium alone.
    EXPECT_EQ(shownJob(job)["authoring"]["diameter"], 12);
}

TEST_F(TMJSetLayoutCommandTest, RefusedValuesLeaveTheJobAsItWas) {
    const std::vector<uint8_t> before = readFile(job);
    // Status 1 marks a value that the job refuses, status 2 one that the option itself does not
    // take, such as 3 layers. The error text is the expected start of the message, so a case may
    // leave out the end, as the one for the short ISAN does.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    } cases[] = {
        {{"--isan", "0000-0000-9E59-0000-P"},
         1, "tamber: set: --isan 0000-0000-9E59-0000-P: The ISAN \"0000-0000-9E59-0000-P\" has a wrong check character.\n"},
        {{"--isan", "0000-0000-9E59-0000"}, 1, "tamber: set: --isan 0000-0000-9E59-0000: \"0000-0000-9E59-0000\" is not an ISAN"},
        {{"--volume-id", "my-disc"},
         1, "tamber: set: --volume-id my-disc: The volume identifier must consist of letters, digits, spaces and underscores.\n"},
        {{"--volume-id", "  "}, 1, "tamber: set: --volume-id   : A volume identifier must be specified.\n"},
        {{"--author", "Someone", "--diameter", "8"}, 1, "tamber: set: --diameter 8: The media size can be chosen for DVD media only.\n"},
        {{"--lock-offsets", "on"}, 1, "tamber: set: --lock-offsets on: The job's files have no original locations on the disc to keep or ignore.\n"},
        {{"--layers", "3"}, 2, "tamber: set: --layers takes 1 or 2, not \"3\"\n"},
        {{"--format", "dvd"}, 2, "tamber: set: --format takes replication or burning, not \"dvd\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        CliRun refused = set(c.arguments);
        EXPECT_EQ(refused.status, c.status);
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        EXPECT_EQ(refused.err.rfind(c.error, 0), 0u) << refused.err;
        // Comparing bytes after each case also lets all cases share one job. The case with
        // --author and --diameter depends on it: the author alone would be accepted, but nothing
        // of the command may be saved once the diameter is refused.
        EXPECT_EQ(readFile(job), before);
    }
}

TEST_F(TMJSetLayoutCommandTest, AnImageJobsOriginalLocationsCanBeIgnoredAndKeptAgain) {
    // Replaces the job from SetUp with one imported from the image. The folder job has no original
    // locations and refuses --lock-offsets on, so this test would fail with it.
    ASSERT_EQ(run({"import", fixture("disc-simple.iso"), "-o", job}).status, 0);
    EXPECT_EQ(shownJob(job)["authoring"]["lockOffsets"], true);
    CliRun unlocked = set({"--lock-offsets", "off"});
    ASSERT_EQ(unlocked.status, 0) << unlocked.err;
    EXPECT_EQ(unlocked.out.rfind("Ignore Original Locations: --lock-offsets off\n", 0), 0u);
    EXPECT_EQ(shownJob(job)["authoring"]["lockOffsets"], false);
    // This is a separate run that reads the job file again, so switching the locations off must
    // not have removed them from the saved job.
    CliRun locked = set({"--lock-offsets", "on"});
    ASSERT_EQ(locked.status, 0) << locked.err;
    EXPECT_EQ(locked.out.rfind("Preserve Original Locations: --lock-offsets on\n", 0), 0u);
}

TEST_F(TMJSetLayoutCommandTest, ANewJobFileLeavesTheJobAsItWas) {
    const std::vector<uint8_t> before = readFile(job);
    const std::string other = (work / "other.tamber").string();
    CliRun changed = set({"--format", "burning", "-o", other});
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(readFile(job), before);
    EXPECT_EQ(shownJob(other)["authoring"]["format"], "burning");
    // The imported job starts with replication, so "burning" in the other file can come only from
    // this change.
    EXPECT_EQ(shownJob(job)["authoring"]["format"], "replication");
}

TEST_F(TMJSetLayoutCommandTest, AJobsLayoutShowsItsMirrorsAndAacsGroups) {
    const Json shown = layout(job);
    const Json sourceLayout = layout(fixture("disc-simple"));
    // The layout command also takes a source folder, but then its JSON has no "groups" key at all.
    EXPECT_FALSE(sourceLayout.contains("groups"));
    for (const char* path : {"/BDMV/BACKUP/index.bdmv", "/BDMV/BACKUP/MovieObject.bdmv", "/BDMV/BACKUP/PLAYLIST/00000.mpls",
                             "/BDMV/BACKUP/CLIPINF/00000.clpi", "/CERTIFICATE/BACKUP/id.bdmv"}) {
        const Json* node = nodeNamed(shown, path);
        // Fatal, because the next check dereferences the pointer.
        ASSERT_TRUE(node) << path;
        EXPECT_EQ((*node)["kind"], "Mirror File") << path;
    }
    ASSERT_TRUE(nodeNamed(shown, "/CERTIFICATE/id.bdmv"));
    ASSERT_TRUE(nodeNamed(shown, "/BDMV/STREAM/00000.m2ts"));
    EXPECT_EQ((*nodeNamed(shown, "/BDMV/STREAM/00000.m2ts"))["kind"], "Stream File");
    // The first group starts right behind the preamble and the last ends at the postamble.
    const Json& nodes = shown["nodes"];
    // Guards the indexes used below: nodes[1] and nodes[size - 2] must exist.
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]["kind"], "Preamble");
    // The suffixes do not follow the order on the disc: .0 is first, .2 lies behind the layer
    // break and .1 is last.
    const Json first = groupNamed(shown, "/AACS.0"), behind = groupNamed(shown, "/AACS.2"), last = groupNamed(shown, "/AACS.1");
    EXPECT_EQ(first["placement"], "first");
    EXPECT_EQ(first["start"], nodes[1]["start"]);
    // This job has one layer and so no break to lie behind. The group is still listed, but its
    // start is null.
    EXPECT_EQ(behind["start"], nullptr);
    EXPECT_EQ(last["placement"], "last");
    // The postamble is the last node but one, so the index is size - 2.
    const Json& postamble = nodes[nodes.size() - 2];
    EXPECT_EQ(postamble["kind"], "Postamble");
    // Start plus length is the first sector after the group. A group at sector 100 with length 32
    // would need a postamble at 132.
    EXPECT_EQ(last["start"].get<uint32_t>() + last["length"].get<uint32_t>(), postamble["start"].get<uint32_t>());
    // The identifier the source folder gives the job ("disc-simple") is refused by the checks.
    EXPECT_EQ(shown["errors"], Json::parse(R"([{"type": "error", "node": null,
        "text": "The volume identifier must consist of letters, digits, spaces and underscores."}])"));

    // Without AACS, none of its files or groups hold data.
    ASSERT_EQ(set({"--format", "burning"}).status, 0);
    const Json burning = layout(job);
    for (const char* name : {"/AACS.0", "/AACS.2", "/AACS.1"}) EXPECT_EQ(groupNamed(burning, name)["start"], nullptr) << name;
    for (const Json& node : burning["nodes"]) EXPECT_EQ(node["name"].get<std::string>().rfind("/AACS", 0), std::string::npos) << node;
    // Unlike the check above, this one allows further errors and compares the first alone. The
    // list must not be empty, because indexing an empty const array is undefined.
    ASSERT_TRUE(burning["errors"].size() > 0);
    EXPECT_EQ(burning["errors"][0], Json::parse(R"({"type": "error", "node": null,
        "text": "The volume identifier must consist of letters, digits, spaces and underscores."})"));
}

TEST_F(TMJSetLayoutCommandTest, ADualLayerJobsBreakLiesOnAnAllowedSectorWithTheSecondGroupBehindIt) {
    // The new identifier matters as much as the layers: with "disc-simple" the layout would report
    // an error and the check for an empty list below would fail.
    ASSERT_EQ(set({"--layers", "2", "--volume-id", "DUAL"}).status, 0);
    const Json shown = layout(job);
    const Json* layerBreak = nullptr;
    // Keeps a pointer into shown, which lives until the end of the test. If several nodes matched,
    // the last would win.
    for (const Json& node : shown["nodes"])
        if (node["kind"] == "Layer Break") layerBreak = &node;
    ASSERT_TRUE(layerBreak);
    const uint32_t sector = (*layerBreak)["start"];
    // The break must start on a multiple of 32 and not before sector 262144. That sector itself
    // passes both checks, as 262144 = 8192 * 32.
    EXPECT_EQ(sector % 32, 0u);
    EXPECT_GE(sector, 262144u);
    // The break and the second group share their start sector, with no gap between them.
    EXPECT_EQ(groupNamed(shown, "/AACS.2")["start"], sector);
    EXPECT_EQ(shown["errors"], Json::array());
    CliRun text = run({"layout", job});
    EXPECT_NE(text.out.find("Layer Break"), std::string::npos);
    EXPECT_NE(text.out.find("  /AACS.2 (after the layer break): sectors " + std::to_string(sector) + " to "), std::string::npos) << text.out;
}

TEST_F(TMJSetLayoutCommandTest, AnEditedMovieObjectFileIsReplacedInTheJobsVolumeWithItsMirror) {
    const uint64_t sourceLength = fs::file_size(fixture("disc-simple") + "/BDMV/MovieObject.bdmv");
    // The 24 hex digits are one command of 12 bytes, inserted as command 0 of movie object 0. This
    // is where the 12 in the lengths below comes from.
    ASSERT_EQ(run({"edit", job, "insert", "0:0=000000000000000000000000"}).status, 0);
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(job, &error);
    ASSERT_TRUE(document) << error->localizedDescription();
    // The volume is fetched once and kept across the later edits, so the checks after them also
    // show that it follows the model without being fetched again.
    TMBRef<TMBVirtualUDFVolume> volume = document->immutableModel()->authoringInfo()->virtualVolume();
    TMBRef<TMBVirtualUDFNode> edited = volume->childForDirectoryPath("/BDMV", "MovieObject.bdmv");
    TMBRef<TMBVirtualUDFNode> mirror = volume->childForDirectoryPath("/BDMV/BACKUP", "MovieObject.bdmv");
    ASSERT_TRUE(edited && mirror && mirror->asMirrorFile());
    EXPECT_EQ(edited->asFile()->byteLength(), sourceLength + 12);
    EXPECT_EQ(mirror->asFile()->byteLength(), sourceLength + 12);
    const std::optional<TMBValue::Bytes> bytes = TMBVirtualUDFVolume::allDataFromVirtualFile(edited->asFile());
    ASSERT_TRUE(bytes);
    // The volume must serve exactly the bytes that the model's movie object file serializes to,
    // not those of the source.
    EXPECT_EQ(*bytes, *document->immutableModel()->bdmvContent()->movieObjectFile()->asFileData());
    // Undo gives the source's file back, and its mirror follows.
    TMJModel& model = document->mutableModel();
    // The change is made inside a transaction, whose end registers it as one undo step under the
    // given name.
    ASSERT_TRUE(model.beginTransaction());
    TMBRef<TMDMovieObject> movieObject = model.bdmvContent()->movieObjectFile()->objectInMovieObjectsAtIndex(0);
    // Removes the command that the edit inserted, so the file shrinks from sourceLength + 12 to
    // sourceLength.
    model.commandSetEditorForCommandSet(movieObject->commandSet())->removeObjectFromCommandsAtIndex(0);
    ASSERT_TRUE(model.endTransactionWithUndoAction("Delete Command"));
    EXPECT_EQ(volume->childForDirectoryPath("/BDMV/BACKUP", "MovieObject.bdmv")->asFile()->byteLength(), sourceLength);
    // Undoes the deletion, not the earlier insert, so the 12 bytes come back. The mirror node is
    // looked up again for each check instead of reusing the one from above.
    document->undoManager().undo();
    EXPECT_EQ(volume->childForDirectoryPath("/BDMV/BACKUP", "MovieObject.bdmv")->asFile()->byteLength(), sourceLength + 12);
}
