// `tamber export`: the image of a saved job, byte-identical from run to run with SOURCE_DATE_EPOCH, the
// error gate (errors refuse unless accepted), bad usage, an interrupt that leaves the old image, and
// edited menus patched into the image's stream file (and back to the source bytes when switched back).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "MenuDiscFixture.h"
#include "ScopedEnvironmentVariable.h"
#include "TMBSourceVolume.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMJDiscImageExtraction.h"
#include "TMJDiscImageWriter.h"
#include "TMJModel.h"
#include "TMJStrings.h"
#include "TestCommands.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;
const std::string tamberProgram = TAMBER_BINARY_DIR "/TMJ/CLI/tamber";

// Each test starts with an empty folder and one job path in it, so import, edit and export share
// the same job.tamber without passing it around.
class TMJExportCommandTest : public testing::Test {
protected:
    void SetUp() override {
        work = freshTestFolder("tamber-export");
        job = (work / "job.tamber").string();
    }
    void TearDown() override { fs::remove_all(work); }
    // A failed ASSERT in here returns from this helper alone, not from the calling test. A second
    // call writes to the same job path, which the menu test relies on to go from the folder to the
    // image.
    void import(const std::string& source) {
        CliRun imported = run({"import", source, "-o", job});
        ASSERT_EQ(imported.status, 0) << imported.err;
    }
    // Used on an exported image and on a job alike, which lets a test compare the two. ASSERT
    // cannot be used in a function that returns a value, so a failed run is recorded by EXPECT and
    // gives a null JSON value.
    nlohmann::json infoJson(const std::string& source) const {
        CliRun shown = run({"info", source, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        return shown.status == 0 ? nlohmann::json::parse(shown.out) : nlohmann::json();
    }
    // directory_iterator gives no fixed order, so the names are sorted before a test compares them
    // with a literal list. It returns hidden files too, so a leftover temporary file makes such a
    // comparison fail.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path work;
    std::string job;
};

// An image of disc-simple as another writer could lay it out: the second half of the stream file lies
// before its first half. A copy that keeps the placement has the stream's segments out of order, an
// error of the layout.
void writeImageWithStreamHalvesSwapped(const fs::path& image) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath((testData / "disc-simple").string(), nullptr, &error);
    ASSERT_TRUE(model);
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, "SWAPPED");
    ASSERT_TRUE(volume);
    auto stream = TMBCast<TMBVirtualUDFFile>(volume->childForDirectoryPath("/BDMV/STREAM", "00000.m2ts"));
    // With more than 64 sectors neither half is empty: 65 sectors split at 65 / 64 * 32 = 32,
    // which leaves 33 for the second half.
    ASSERT_TRUE(stream && stream->sectorLength() > 64);
    // Dividing before multiplying rounds the split down to a multiple of 32 sectors, 64 KiB at
    // 2048 bytes each: 1000 sectors split at 15 * 32 = 480, not at 500.
    auto secondHalf = stream->addFileSegmentAtRelativeSectorOffset(stream->sectorLength() / 64 * 32);
    // Index 0 puts the second half before everything else in the root group, the first half
    // included. The nodes are rearranged only after this move, so that the layout follows the new
    // order.
    volume->rootGroup()->insertObjectInGroupChildrenAtIndex(secondHalf, 0);
    volume->rearrangeVolumeNodes();
    ASSERT_FALSE(volume->hasDisasterError());
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    ASSERT_TRUE(producer);
    ASSERT_TRUE(TMJDiscImageWriter::writeImageWithDataProducer(*producer, image.string(), nullptr, {}, &error));
    producer->releaseDataProducer();
    model->cancelTransaction();
}
// The bytes of a file of a disc image, read back through tamber's UDF reader.
std::vector<uint8_t> fileOfImage(const fs::path& image, const std::string& directory, const std::string& name) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(image.string(), nullptr, &error);
    EXPECT_TRUE(model) << (error ? error->localizedDescription() : "");
    if (!model) return {};
    TMBRef<TMBSourceNode> node = model->sourceVolume()->nodeForPath(directory, name);
    std::optional<TMBValue::Bytes> bytes = TMBSourceVolume::allDataFromSourceFile(node.get());
    model->cancelTransaction();
    return bytes.value_or(std::vector<uint8_t>{});
}
}  // namespace

// A job of the menu disc, as a folder and as a disc image: the exported image holds the edited menu, and
// the menu switched back exports the source's stream bytes.
TEST_F(TMJExportCommandTest, EditedMenusArePatchedIntoTheImageAndSwitchedBackGiveTheSourceBytes) {
    ASSERT_TRUE(writeMenuDisc(work / "menu-disc"));
    const std::vector<uint8_t> source = readFile(work / "menu-disc/BDMV/STREAM/00001.m2ts");
    CliRun extracted = run({"extract", (work / "menu-disc").string(), "-o", (work / "menu-disc.iso").string()});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    for (const char* name : {"menu-disc", "menu-disc.iso"}) {
        SCOPED_TRACE(name);
        import((work / name).string());
        // Both edits go in one call. The twelve bytes end in 00000003 and 0000002A, which are the
        // register 3 and the value 42 of the text "Set GPR 3 = 42" expected below.
        CliRun edited = run({"edit", job, "button", "1:0:1:0=50400001000000030000002A", "menutype", "1:0=alwayson"});
        ASSERT_EQ(edited.status, 0) << edited.err;
        const std::string image = (work / "edited.iso").string();
        CliRun exported = run({"export", job, "-o", image});
        ASSERT_EQ(exported.status, 0) << exported.err;

        // The image reads as the edited job: the new command, the menu always on.
        const nlohmann::json menus = infoJson(image)["menus"];
        EXPECT_EQ(menus, infoJson(job)["menus"]);
        const nlohmann::json& epoch = menus[0]["epochs"][0];
        EXPECT_EQ(epoch["menuType"], 1);
        const nlohmann::json& button = epoch["pages"][0]["buttons"][1];
        EXPECT_EQ(button["id"], 1);
        ASSERT_EQ(button["commands"].size(), 1u);
        EXPECT_EQ(button["commands"][0]["bytes"], "50400001000000030000002A");
        EXPECT_EQ(button["commands"][0]["text"], "Set GPR 3 = 42") << button["commands"];
        // Without this difference the comparison after switching back would prove nothing, because
        // an export that ignored the edits would pass it.
        EXPECT_NE(fileOfImage(image, "/BDMV/STREAM", "00001.m2ts"), source);

        CliRun back = run({"edit", job, "button", "1:0:1:0=42C200000000000000000002", "menutype", "1:0=popup"});
        ASSERT_EQ(back.status, 0) << back.err;
        const std::string restored = (work / "restored.iso").string();
        CliRun again = run({"export", job, "-o", restored});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(fileOfImage(restored, "/BDMV/STREAM", "00001.m2ts") == source);
    }
}

TEST_F(TMJExportCommandTest, ExportsTheJobsImageByteIdenticallyUnderSourceDateEpoch) {
    import((testData / "disc-multi").string());
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    ScopedEnvironmentVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The second target already exists with other content, so one run creates its image and the
    // other replaces a file; both must give the same bytes.
    writeFile(work / "second.iso", {'o', 'l', 'd'});
    std::vector<std::vector<uint8_t>> images;
    for (const char* name : {"first.iso", "second.iso"}) {
        CliRun exported = run({"export", job, "-o", (work / name).string()});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out, "Wrote " + (work / name).string() + "\n");
        EXPECT_EQ(exported.err, "");
        images.push_back(readFile(work / name));
        // Moves local time from one hour ahead of UTC to nine between the two runs, so a local
        // time written into the image would make them differ.
        zone.set("JST-9");
    }
    EXPECT_TRUE(images[0] == images[1]) << "the images differ";
    CliRun listed = run({"ls", (work / "second.iso").string(), "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json volume = nlohmann::json::parse(listed.out);
    EXPECT_EQ(volume["volumeIdentifier"], "disc-multi");
    EXPECT_NE(listed.out.find("\"MovieObject.bdmv\""), std::string::npos);
    EXPECT_EQ(entries(), (std::vector<std::string>{"first.iso", "job.tamber", "second.iso"}));
}

TEST_F(TMJExportCommandTest, ErrorsRefuseTheImageUnlessAccepted) {
    writeImageWithStreamHalvesSwapped(work / "swapped.iso");
    import((work / "swapped.iso").string());
    const std::string image = (work / "out.iso").string();
    CliRun refused = run({"export", job, "-o", image});
    EXPECT_EQ(refused.status, 1);
    // Position 0 pins the refusal to the start of the error output. The errors follow on lines of
    // their own, hence the newline looked for in front of the two spaces.
    EXPECT_EQ(refused.err.find("tamber: export: " + TMJStrings::table().text(TMJMessage::exportErrorsNeedConsent)), 0u) << refused.err;
    EXPECT_NE(refused.err.find("\n  error: 00000.m2ts: "), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(image));

    CliRun accepted = run({"export", job, "-o", image, "--accept-errors"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    // Accepting lets the export succeed but does not silence it: the same error is still printed.
    EXPECT_NE(accepted.err.find("  error: 00000.m2ts: "), std::string::npos) << accepted.err;
    EXPECT_TRUE(fs::exists(image));
}

TEST_F(TMJExportCommandTest, BadUsageAndUnusableTargetsWriteNothing) {
    import((testData / "disc-simple").string());
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Status 2 is for arguments refused as wrong usage, status 1 for a run that fails on its job
    // or its target.
    const std::vector<Case> cases = {
        {{"export", job}, 2, "no output given (-o IMAGE.iso)"},
        {{"export", job, "-o", work.string()}, 1, "is a folder"},
        {{"export", (work / "missing.tamber").string(), "-o", (work / "out.iso").string()}, 1, "missing.tamber"},
        {{"export", job, "-o", (work / "no-such-folder/out.iso").string()}, 1, "no-such-folder"},
    };
    for (const Case& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.message << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.status == 1) { EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err; }
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"job.tamber"}));
}

TEST_F(TMJExportCommandTest, AnInterruptLeavesTheOldImage) {
    fs::copy(testData / "disc-simple", work / "disc", fs::copy_options::recursive);
    writeFile(work / "disc/LARGE/large.bin", {1});
    // Grows the one-byte file to 4 GiB, without writing that much where the file system supports
    // holes, so the export runs long enough to be stopped midway. The shift is done in uint64_t
    // because 4 << 30 does not fit a 32-bit int.
    fs::resize_file(work / "disc/LARGE/large.bin", uint64_t{4} << 30);
    import((work / "disc").string());
    // The image gets a folder of its own: the loop below counts entries, and the disc and the job
    // would upset the count.
    fs::create_directories(work / "out");
    writeFile(work / "out/out.iso", {'o', 'l', 'd'});
    // Terminated as soon as the new image's hidden file appears beside the old one (a shell's background
    // job ignores SIGINT, and tamber keeps a signal ignored at its start ignored).
    int status = 0;
    // The loop polls up to 3000 times with 10 ms between, about 30 seconds, until ls -A, which
    // lists hidden names too, counts more than the old image. The wait then passes on the exit
    // status, where 143 is 128 plus 15, the number of SIGTERM.
    const std::string output = runCommand(
        "cd '" + (work / "out").string() + "' && '" + tamberProgram + "' export '" + job + "' -o out.iso 2>&1 & pid=$!; "
        "for i in $(seq 1 3000); do [ \"$(ls -A '" + (work / "out").string() + "' | wc -l)\" -gt 1 ] && break; sleep 0.01; done; "
        "kill -TERM $pid; wait $pid; echo \"status=$?\"", status);
    EXPECT_NE(output.find("status=143"), std::string::npos) << output;
    EXPECT_NE(output.find("cancelled by SIGTERM; \"out.iso\" was not written"), std::string::npos) << output;
    EXPECT_EQ(readFile(work / "out/out.iso"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work / "out")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"out.iso"}));
}
