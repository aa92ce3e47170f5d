/*
 * Exports imported jobs to disc images and checks the verdict given before an export, the bytes of
 * the result and what is left after a failure. The export tests copy a fixture disc, save its job
 * and reopen it as a document. A volume laid out from the document's model then goes with that
 * model to an export, called directly or run in the background while the main run loop is driven
 * until the result is in. The volume keeps the file lengths of the moment it was laid out, so it
 * is made before a source file is changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ScopedEnvironmentVariable.h"
#include "TMBProgressOperation.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMBShared.h"
#include "TMJDiscImageExport.h"
#include "TMJJobDocument.h"
#include "TMJModel.h"
#include "TMJModelTestSupport.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;

std::string describe(const TMBErrorRef& error) { return error ? error->localizedDescription() : "no error"; }

// A saved job of a copy of disc-multi in the folder, opened as a document; with `largeFile` the disc
// also holds a sparse file of 2 GiB, which keeps the writing busy long enough to be cancelled.
std::unique_ptr<TMJJobDocument> savedJob(const ScratchFolder& folder, bool largeFile = false) {
    // The job then refers to files inside the folder, which a test can lengthen or truncate
    // without harm to the fixture.
    fs::copy(testData / "disc-multi", folder / "disc", fs::copy_options::recursive);
    if (largeFile) {
        writeFile(folder / "disc/LARGE/large.bin", {1});
        // Lengthens the one byte to 2147483648; the added range is a hole that reads as zeros and
        // takes next to no disk space.
        fs::resize_file(folder / "disc/LARGE/large.bin", uint64_t{2} << 30);
    }
    TMBErrorRef error;
    TMBRef<TMJModel> model = importedJob((folder / "disc").string(), &error);
    EXPECT_TRUE(model) << describe(error);
    // Null is the answer to each failure, because the fatal assertions of googletest need a void
    // function; callers assert on the document.
    if (!model || !TMJJobDocument::writeModelToFile(*model, (folder / "job.tamber").string(), &error)) return nullptr;
    auto document = TMJJobDocument::documentWithFile((folder / "job.tamber").string(), &error);
    EXPECT_TRUE(document) << describe(error);
    return document;
}

// Runs an export as the background operation it is and answers its last error (null on success). With
// `cancel` it is asked to cancel once it writes the image.
TMBErrorRef runExport(TMBRef<TMJModel> model, TMBRef<TMBVirtualUDFVolume> volume, const std::string& path,
                      bool cancel = false) {
    bool done = false;
    TMBErrorRef lastError, startError;
    TMBRef<TMBProgressController> group = TMJDiscImageExport::startExport(
        model, volume, path, TMBProgressOwner::forDocument(model.get()),
        [&](const TMBProgressResult& result) {
            lastError = result.lastError();
            done = true;
        },
        &startError);
    if (!group) return startError;
    // The operation alone holds the job from here.
    model = nullptr;
    // The parameters are taken by value, so a caller that moves its references in has none left
    // after this.
    volume = nullptr;
    if (cancel) {
        const std::string writing = TMJStrings::table().format(TMJMessage::writingDiscImage, fs::path(path).filename().string());
        // done comes first, so an export that ends early is not waited for, and front() is not
        // reached with a list that may be empty.
        TMBRunLoop::main().runUntil([&] { return done || group->progressOperations().front()->actionName() == writing; }, 60);
        for (const auto& operation : group->progressOperations()) operation->setProgressShouldCancel(true);
    }
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done && !TMBProgress::hasOperations(); }, 300));
    return lastError;
}

TMBValue problem(uint32_t type, bool ignored = false) {
    // The types are the ones the table below names: 0 notice, 1 warning, 2 error, 3 disaster.
    // Ignoring wraps the error in another that carries true under errorIgnoredKey.
    TMBErrorRef error = TMJModel::reportableErrorWithType(type, "problem");
    if (ignored) error = TMBShared::errorWithError(error, TMBValue(true), TMJModel::errorIgnoredKey);
    return TMBValue(error);
}
}  // namespace

TEST(TMJDiscImageExport, TheGateFollowsTheWorstProblem) {
    using Verdict = TMJDiscImageExport::Verdict;
    struct Case {
        const char* what;
        TMBValue::Array permanent, temporary;
        Verdict verdict;
    };
    // Both lists count and the worst entry decides: a permanent warning with a temporary error
    // asks about errors. The ignored mark takes an error out of the decision but leaves a disaster
    // in it.
    const std::vector<Case> cases = {
        {"none", {}, {}, Verdict::proceed},
        {"notice", {}, {problem(0)}, Verdict::proceed},
        {"warning", {problem(1)}, {problem(0)}, Verdict::askAboutWarnings},
        {"error", {problem(1)}, {problem(2)}, Verdict::askAboutErrors},
        {"ignored error", {problem(2, true)}, {}, Verdict::proceed},
        {"disaster", {problem(1)}, {problem(2), problem(3)}, Verdict::refuse},
        {"ignored disaster", {problem(3, true)}, {}, Verdict::refuse},
    };
    TMBErrorRef error;
    TMBRef<TMJModel> model = importedJob((testData / "disc-simple").string(), &error);
    ASSERT_TRUE(model) << describe(error);
    for (const Case& c : cases) {
        // Each pass replaces both lists inside a transaction of its own, so one model serves for
        // the whole table.
        ASSERT_TRUE(model->beginTransaction());
        model->setPrimitiveValue(TMBValue(c.permanent), "permanentReportableErrors");
        model->setPrimitiveValue(TMBValue(c.temporary), "temporaryReportableErrors");
        model->endTransactionWithUndoAction("");
        EXPECT_EQ(TMJDiscImageExport::verifyExport(*model), c.verdict) << c.what;
        EXPECT_EQ(model->reportableErrors().size(), c.permanent.size() + c.temporary.size()) << c.what;
    }
}

TEST(TMJDiscImageExport, TheOperationHoldsTheJobAndWritesItsBdVolume) {
    // A fixed clock for both exports; with the real time the two images could differ in their
    // timestamps.
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    ScratchFolder folder("export");
    std::unique_ptr<TMJJobDocument> document = savedJob(folder);
    ASSERT_TRUE(document);
    TMBErrorRef error;
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExport::exportVolumeWithModel(document->mutableModel(), &error);
    ASSERT_TRUE(volume) << describe(error);
    EXPECT_EQ(volume->volumeIdentifier(), "disc");
    EXPECT_EQ(TMJDiscImageExport::verifyExport(document->mutableModel()), TMJDiscImageExport::Verdict::proceed);
    TMBRef<TMJModel> model(&document->mutableModel());
    // The document goes while the export runs: the operation keeps the job.
    document.reset();
    error = runExport(std::move(model), std::move(volume), (folder / "export.iso").string());
    ASSERT_FALSE(error) << describe(error);

    // The image is the job's BD volume: its BACKUP copies and certificate are there, and a second export
    // of the job reopened from its file writes the same bytes.
    const std::vector<uint8_t> image = readFile(folder / "export.iso");
    // The string is built from a range and so holds the zero bytes too, which lets find search the
    // whole image.
    const std::string text(image.begin(), image.end());
    EXPECT_NE(text.find("BDID0200"), std::string::npos);
    for (const char* name : {"BACKUP", "CERTIFICATE", "id.bdmv"}) EXPECT_NE(text.find(name), std::string::npos) << name;
    document = TMJJobDocument::documentWithFile((folder / "job.tamber").string(), &error);
    ASSERT_TRUE(document) << describe(error);
    volume = TMJDiscImageExport::exportVolumeWithModel(document->mutableModel(), &error);
    ASSERT_TRUE(volume) << describe(error);
    error = runExport(TMBRef<TMJModel>(&document->mutableModel()), std::move(volume), (folder / "again.iso").string());
    ASSERT_FALSE(error) << describe(error);
    EXPECT_TRUE(readFile(folder / "again.iso") == image);
}

TEST(TMJDiscImageExport, ASourceFileThatChangedRefusesTheImageNamingIt) {
    ScratchFolder folder("changed");
    std::unique_ptr<TMJJobDocument> document = savedJob(folder, true);
    ASSERT_TRUE(document);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFile(folder / "out.iso", old);
    TMBErrorRef error;
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExport::exportVolumeWithModel(document->mutableModel(), &error);
    ASSERT_TRUE(volume) << describe(error);
    // The last stream grows after the layout was made: its head, which the digest covers, is unchanged.
    const fs::path stream = folder / "disc/BDMV/STREAM/00003.m2ts";
    const uint64_t length = fs::file_size(stream);
    { std::ofstream(stream, std::ios::app | std::ios::binary) << std::string(192, 'x'); }
    EXPECT_FALSE(TMJDiscImageExport::exportDiscImage(document->mutableModel(), *volume, (folder / "out.iso").string(), nullptr, &error));
    // The new length comes first, then the one laid out; the path is canonical because the message
    // names the file that way. The 192 bytes added are one source packet.
    EXPECT_EQ(describe(error), TMJStrings::table().format(TMJMessage::sourceFileLengthChanged, fs::canonical(stream).string(),
                                                          length + 192, length));
    EXPECT_EQ(readFile(folder / "out.iso"), old);

    // Cancelled midway: the old image stays and nothing else remains.
    fs::resize_file(stream, length);
    error = runExport(TMBRef<TMJModel>(&document->mutableModel()), volume, (folder / "out.iso").string(), true);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isCancel()) << describe(error);
    EXPECT_EQ(readFile(folder / "out.iso"), old);
    std::vector<std::string> entries = folder.entries();
    // Directory order is unspecified, so the names are sorted first. A leftover temporary file
    // would show up as a fourth entry.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"disc", "job.tamber", "out.iso"}));
}
