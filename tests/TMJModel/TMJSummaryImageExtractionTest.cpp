// The summary image of a job as a background operation: its volume's name, the job it restores (whose
// output copy the source verification refuses), and a cancellation that leaves the old image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TMBProgressOperation.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMDContent.h"
#include "TMJDiscImageExport.h"
#include "TMJDiscImageExtraction.h"
#include "TMJDiscImageWriter.h"
#include "TMJJobDocument.h"
#include "TMJModel.h"
#include "TMJModelTestSupport.h"
#include "TMJStrings.h"
#include "TMJSummaryImageExtraction.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;

std::string describe(const TMBErrorRef& error) { return error ? error->localizedDescription() : "no error"; }

// Runs the summary as the background operation it is and answers its last error (null on success).
// With `cancel` it is asked to cancel once it writes the image.
TMBErrorRef runSummary(TMBRef<TMJModel> model, const std::string& path, bool cancel = false) {
    return runImageOperation(
        [&](TMBProgress::Completion completion, TMBErrorRef* error) {
            TMBRef<TMBProgressController> group = TMJSummaryImageExtraction::startExtraction(
                model, path, TMBProgressOwner::forDocument(model.get()), std::move(completion), error);
            // The operation alone holds the job from here.
            model = nullptr;
            return group;
        },
        cancel);
}

// The navigation files a content would write, by name.
std::map<std::string, TMBValue::Bytes> navigationOf(TMDContent& content) {
    // The map sorts by file name, so two contents compare equal regardless of the order in which
    // their keys are listed.
    std::map<std::string, TMBValue::Bytes> files;
    files["index.bdmv"] = *content.indexFile()->asFileData();
    files["MovieObject.bdmv"] = *content.movieObjectFile()->asFileData();
    for (const TMBValue& key : content.playlists()->allKeys())
        files[TMDContent::fileNameWithFileNumberNumber(key, "mpls")] = *content.objectInPlaylistsForKey(key)->asFileData();
    for (const TMBValue& key : content.clipInfos()->allKeys())
        files[TMDContent::fileNameWithFileNumberNumber(key, "clpi")] = *content.objectInClipInfosForKey(key)->asFileData();
    return files;
}

// An image of disc-simple whose UDF volume has no identifier.
void writeImageWithoutVolumeIdentifier(const fs::path& image) {
    // The ASSERT macros return from the enclosing function, which is why this one is void. A
    // failure here ends the helper but not the calling test, which goes on to import the image.
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath((testData / "disc-simple").string(), nullptr, &error);
    ASSERT_TRUE(model) << describe(error);
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, "");
    ASSERT_TRUE(volume);
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    ASSERT_TRUE(producer);
    ASSERT_TRUE(TMJDiscImageWriter::writeImageWithDataProducer(*producer, image.string(), nullptr, {}, &error)) << describe(error);
    // The producer is released once the image is written and before the model's transaction is
    // cancelled. The model serves only to lay out the volume, so nothing of it is committed.
    producer->releaseDataProducer();
    model->cancelTransaction();
}
}  // namespace

TEST(TMJSummaryImageExtraction, TheVolumeIsNamedAfterTheUdfIdentifierOrTheFolderElseImage) {
    ScratchFolder folder("summary-names");
    // The copy's name contains a dot to show that the identifier is the whole folder name:
    // "disc.v2" must not be shortened to "disc" as if ".v2" were an extension.
    fs::copy(testData / "disc-simple", folder / "disc.v2", fs::copy_options::recursive);
    writeImageWithoutVolumeIdentifier(folder / "unnamed.iso");
    struct Case {
        fs::path source;
        // The expected name by source: a folder gives its own name, an image gives its UDF
        // identifier rather than its file name, and an image without an identifier gives the
        // localized fallback text.
        std::string identifier;
    } cases[] = {
        {folder / "disc.v2", "disc.v2"},
        {testData / "disc-simple.iso", "DISC_SIMPLE"},
        {folder / "unnamed.iso", TMJStrings::table().text(TMJMessage::summaryUnnamedVolume)},
    };
    for (const Case& c : cases) {
        TMBErrorRef error;
        TMBRef<TMJModel> model = importedJob(c.source.string(), &error);
        ASSERT_TRUE(model) << c.source << ": " << describe(error);
        // The name is checked twice, as computed from the model and as it arrives in the volume
        // built from it, so a volume that ignores the computed name fails too.
        EXPECT_EQ(TMJSummaryImageExtraction::volumeIdentifierForModel(*model), c.identifier) << c.source;
        TMBRef<TMBVirtualUDFVolume> volume = TMJSummaryImageExtraction::summaryVolumeWithModel(*model, &error);
        ASSERT_TRUE(volume) << c.source << ": " << describe(error);
        EXPECT_EQ(volume->volumeIdentifier(), c.identifier) << c.source;
        EXPECT_FALSE(volume->areSectorOffsetsLocked()) << c.source;
    }
}

// The summary is opened twice. The first time it is read as a plain disc to measure its streams,
// the second time it is imported as a job whose navigation files and digest must equal those of
// the original job.
TEST(TMJSummaryImageExtraction, TheRestoredJobHasTheNavigationAndItsOutputCopyIsRefusedBySourceVerification) {
    ScratchFolder folder("summary-restore");
    TMBErrorRef error;
    TMBRef<TMJModel> job = importedJob((testData / "disc-multi").string(), &error);
    ASSERT_TRUE(job) << describe(error);
    const std::string summary = (folder / "summary.iso").string();
    // runSummary answers null on success, so this assignment also clears the variable for the
    // calls that follow.
    error = runSummary(job, summary);
    ASSERT_FALSE(error) << describe(error);
    // Every stream of disc-multi is longer than its head.
    TMBRef<TMJModel> image = TMJModel::modelWithDiscPath(summary, nullptr, &error);
    ASSERT_TRUE(image) << describe(error);
    // The path is split into parent folder and name, and the node is turned into a directory to
    // reach its entries.
    TMBRef<TMBSourceDirectory> streams = image->sourceVolume()->nodeForPath("/BDMV", "STREAM")->asDirectory();
    ASSERT_TRUE(streams);
    EXPECT_EQ(streams->countOfDirectoryNodes(), 4u);
    for (std::size_t i = 0; i < streams->countOfDirectoryNodes(); ++i)
        EXPECT_EQ(streams->objectInDirectoryNodesAtIndex(i)->asFile()->byteLength(), TMJSummaryImageExtraction::streamHeadByteLength);
    // This look at the raw volume ends without a commit before the same image is imported below.
    image->cancelTransaction();

    TMBRef<TMJModel> restored = importedJob(summary, &error);
    ASSERT_TRUE(restored) << describe(error);
    // The temporary folder can be reached through a symbolic link, so the expected path is made
    // canonical before it is compared.
    EXPECT_EQ(restored->volumePath(), fs::canonical(summary).string());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the bytes of whole files, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(navigationOf(*restored->bdmvContent()) == navigationOf(*job->bdmvContent()));
    EXPECT_TRUE(restored->bdmvDataDigest() == job->bdmvDataDigest());

    // The restored job has the right navigation but streams cut to their heads, so the export
    // fails and the verdict is to refuse. The export runs first, then its result is judged, then
    // the problems it left on the model are read.
    EXPECT_FALSE(TMJDiscImageExport::exportVolumeWithModel(*restored, &error));
    EXPECT_EQ(TMJDiscImageExport::verifyExport(*restored), TMJDiscImageExport::Verdict::refuse);
    const std::vector<TMBErrorRef> problems = restored->reportableErrors();
    const std::string changed = TMJStrings::table().text(TMJMessage::sourceFilesChanged);
    // Other problems may be reported beside it, so the search accepts the message at any position
    // in the list.
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const TMBErrorRef& problem) {
        return problem->localizedDescription() == changed;
    })) << problems.size() << " problems";
}

TEST(TMJSummaryImageExtraction, ACancelledSummaryLeavesTheOldImage) {
    ScratchFolder folder("summary-cancel");
    fs::copy(testData / "disc-simple", folder / "disc", fs::copy_options::recursive);
    writeFile(folder / "disc/LARGE/large.bin", {1});
    // Growing the one-byte file to 2 << 30 = 2147483648 bytes costs little on a file system with
    // sparse files, yet gives the image enough data that the cancellation can arrive while it is
    // being written.
    fs::resize_file(folder / "disc/LARGE/large.bin", uint64_t{2} << 30);
    TMBErrorRef error;
    // The large file has to be in place before the import, so that the job includes it.
    TMBRef<TMJModel> job = importedJob((folder / "disc").string(), &error);
    ASSERT_TRUE(job) << describe(error);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFile(folder / "out.iso", old);
    error = runSummary(job, (folder / "out.iso").string(), true);
    // A cancellation is answered as an error of its own kind, not as null, which would mean
    // success.
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isCancel()) << describe(error);
    EXPECT_EQ(readFile(folder / "out.iso"), old);
    std::vector<std::string> entries = folder.entries();
    // Directory iteration has no defined order, hence the sort. A partly written temporary file
    // left behind would show up as a third name.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"disc", "out.iso"}));
}
