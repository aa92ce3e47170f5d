// Importing a source as a job: every fixture disc and its image, short file names, the menu stream of
// a clip that declares PID 0x1400 (and the progress counted in its bytes), the refusals, a job carried at
// the source's root, and the job's reportable errors.
#include <gtest/gtest.h>

#include <fstream>

#include "MenuDiscFixture.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMBShared.h"
#include "TMDIGStream.h"
#include "TMJJobDocument.h"
#include "TMJJobImport.h"
#include "TMJModelTestSupport.h"
#include "TMBVirtualUDFVolume.h"

namespace fs = std::filesystem;

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

// Copies the identifiers in model order, so comparing two results checks the order as well as the
// values.
std::vector<uint64_t> registersOf(const TMJModel& model) {
    std::vector<uint64_t> registers;
    for (std::size_t i = 0, count = model.countOfBdmvRegisters(); i < count; ++i) registers.push_back(model.objectInBdmvRegistersAtIndex(i).uint64Value());
    return registers;
}

// Alters the content of a file while keeping its length. The bounds check returns from this helper
// only, leaving the file untouched and the calling test running.
void changeByte(const fs::path& file, std::size_t offset) {
    std::vector<uint8_t> bytes = readFile(file);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] ^= 0x01;
    writeFile(file, bytes);
}

}  // namespace

// Imports folders and an image alike and collects their digests, which are compared only after the
// loop, once all of them are known.
TEST(TMJJobImport, EveryFixtureDiscImportsWithTheDigestOfItsContent) {
    struct Case {
        const char* source;
        // A folder is expected to give its own name, while the image gives DISC_SIMPLE, which is
        // not its file name.
        const char* volumeIdentifier;
    } cases[] = {
        {"disc-simple", "disc-simple"},
        {"disc-simple.iso", "DISC_SIMPLE"},
        {"disc-multi", "disc-multi"},
        {"edge-blankpl", "edge-blankpl"},
    };
    std::map<std::string, TMBValue::Bytes> digests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TMBErrorRef error;
        TMBRef<TMJModel> model = importedJob(fixture(c.source), &error);
        ASSERT_TRUE(model) << error->localizedDescription();
        TMBRef<TMJModel> job = model->immutableTwin();
        ASSERT_TRUE(job->bdmvContent());
        EXPECT_TRUE(job->bdmvContent()->indexFile());
        EXPECT_EQ(job->bdmvDataDigest().size(), TMJModel::digestLength);
        // The nine registers a new job starts with, in order. The document tests count on them
        // too: removing one leaves 8, and the first is 4100.
        EXPECT_EQ(registersOf(*job), (std::vector<uint64_t>{4100, 4102, 4103, 4101, 4097, 4096, 4106, 4107, 4098}));
        EXPECT_EQ(job->volumePath(), fixture(c.source));
        EXPECT_EQ(job->defaultVolumeIdentifier(), c.volumeIdentifier);
        EXPECT_FALSE(job->hasReportableErrorTypeWarning() || job->hasReportableErrorTypeError());
        EXPECT_TRUE(job->verifyDigestForBdmvData(&error)) << error->localizedDescription();
        digests[c.source] = job->bdmvDataDigest();
        // Comes last in the loop because the digest check above still needs the source.
        job->sourceVolume()->releaseResources();
    }
    // The same disc as a folder and as an image must give one digest, so neither the path nor the
    // kind of source may enter it. The inequality below rules out a digest that is the same for
    // everything.
    EXPECT_EQ(digests["disc-simple"], digests["disc-simple.iso"]);
    EXPECT_NE(digests["disc-simple"], digests["disc-multi"]);
}

// Runs the import in the background, checks the progress it ended with, then follows the menu
// stream from the imported model through a saved job and back.
TEST(TMJJobImport, MenuStreamIsAttachedToItsClipAndProgressCountsItsBytes) {
    ScratchFolder folder("job-menu");
    ASSERT_TRUE(writeMenuDisc(folder / "disc"));
    // The import's work, run as a background operation that keeps the progress it ended with.
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    ASSERT_TRUE(TMJJobImport::volumeAliasForImport((folder / "disc").string(), &alias, &driver, &error));
    // The operation writes to these variables by reference from its callbacks, so they are
    // declared out here and are read only after the wait below has succeeded.
    TMBRef<TMJModel> model;
    TMBProgress::Values ended;
    bool done = false;
    ASSERT_TRUE(TMBProgress::startBackgroundOperation(
        [&](TMBProgress& progress) {
            model = TMJJobImport::importVolumeModel(alias, driver, &progress, &error);
            // The values are copied while the operation still runs, because the progress object is
            // handed in for the length of this call.
            ended = progress.values();
        },
        "import", TMBProgressOwner::none(), TMBValue(1), [&](const TMBProgressResult&) { done = true; }, nullptr));
    // Waits for both signs of the end: the completion callback has run and no operation is
    // registered any more. The limit of 300 keeps a stuck import from hanging the test run.
    ASSERT_TRUE(TMBRunLoop::main().runUntil([&] { return done && !TMBProgress::hasOperations(); }, 300));
    ASSERT_TRUE(model) << error->localizedDescription();
    // The import returns its model with the transaction still open. Ending it comes before the
    // immutable twin is asked for the content.
    ASSERT_TRUE(model->endTransactionWithUndoAction(""));
    // The maximum must equal the size of this one stream, so the total covers the menu clip alone
    // and not the other clip. A double holds whole numbers of this size exactly, which makes the
    // equality checks sound.
    const double menuBytes = double(fs::file_size(folder / "disc/BDMV/STREAM/00001.m2ts"));
    EXPECT_EQ(ended.maximum, menuBytes);
    EXPECT_EQ(ended.current, menuBytes);
    EXPECT_EQ(ended.actionName, "Finishing import…");
    TMBRef<TMDContent> content = model->immutableTwin()->bdmvContent();
    TMBRef<TMDIGStream> menu = content->objectInClipInfosForKey(TMBValue(1u))->igStream();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->countOfEpochs(), 1u);
    // The stream must refer back to the very clip object that holds it, hence the pointer
    // comparison.
    EXPECT_EQ(menu->clipInfo().get(), content->objectInClipInfosForKey(TMBValue(1u)).get());
    EXPECT_FALSE(content->objectInClipInfosForKey(TMBValue(0u))->igStream());
    EXPECT_EQ(content->objectInClipInfosForKey(TMBValue(0u))->countOfElementaryStreams(), 0u);

    // The menu is kept in the job: read back without reading the stream again.
    ASSERT_TRUE(TMJJobDocument::writeModelToFile(*model, (folder / "menu.tamber").string(), &error)) << error->localizedDescription();
    // With the stream file gone, a menu found after reading can only have come from the job
    // archive.
    fs::remove(folder / "disc/BDMV/STREAM/00001.m2ts");
    TMBRef<TMJModel> read = TMJJobDocument::modelWithFile((folder / "menu.tamber").string(), &error);
    ASSERT_TRUE(read) << error->localizedDescription();
    TMBRef<TMDIGStream> readMenu = read->bdmvContent()->objectInClipInfosForKey(TMBValue(1u))->igStream();
    ASSERT_TRUE(readMenu);
    EXPECT_EQ(readMenu->countOfEpochs(), 1u);
    read->cancelTransaction();
}

TEST(TMJJobImport, ShortNamesImportLikeBdmvNames) {
    ScratchFolder folder("job-short");
    fs::copy(fixture("disc-simple"), folder / "disc", fs::copy_options::recursive);
    const fs::path bdmv = folder / "disc/BDMV";
    // These are the 8.3 forms of the names: extensions have three letters, and MovieObject is cut
    // to the eight characters MOVIEOBJ.
    fs::rename(bdmv / "index.bdmv", bdmv / "INDEX.BDM");
    fs::rename(bdmv / "MovieObject.bdmv", bdmv / "MOVIEOBJ.BDM");
    fs::rename(bdmv / "PLAYLIST/00000.mpls", bdmv / "PLAYLIST/00000.MPL");
    fs::rename(bdmv / "CLIPINF/00000.clpi", bdmv / "CLIPINF/00000.CPI");
    fs::rename(bdmv / "STREAM/00000.m2ts", bdmv / "STREAM/00000.MTS");
    TMBErrorRef error;
    TMBRef<TMJModel> shortNames = importedJob((folder / "disc").string(), &error);
    ASSERT_TRUE(shortNames) << error->localizedDescription();
    TMBRef<TMJModel> longNames = importedJob(fixture("disc-simple"), &error);
    ASSERT_TRUE(longNames);
    // Equal digests mean that the spelling of the file names on the source makes no difference to
    // the result.
    EXPECT_EQ(shortNames->bdmvDataDigest(), longNames->bdmvDataDigest());
    EXPECT_EQ(shortNames->bdmvContent()->countOfPlaylists(), 1u);
    EXPECT_EQ(shortNames->bdmvContent()->countOfClipInfos(), 1u);

    // Saved and reopened, the short names are read as BDMV names again.
    ASSERT_TRUE(TMJJobDocument::writeModelToFile(*shortNames, (folder / "short.tamber").string(), &error));
    // Opening as a document matters here, since that is the path that refuses a source whose files
    // no longer match. The short names have to be understood again at this point, or the unchanged
    // disc would be taken for a changed one.
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile((folder / "short.tamber").string(), &error);
    EXPECT_TRUE(document) << error->localizedDescription();
}

TEST(TMJJobImport, RefusedSourcesAreOneErrorNamingThePath) {
    ScratchFolder folder("job-refused");
    ASSERT_TRUE(writeMenuDisc(folder / "menu"));
    // Leaves a disc whose clip still declares a menu while the stream is missing, so the import
    // gets past recognising the disc and fails later, on reading the menu.
    fs::remove(folder / "menu/BDMV/STREAM/00001.m2ts");
    fs::create_directories(folder / "empty");
    struct Case {
        const char* name;
        std::string path;
        // Looked for as a part of the message. The third case gives only the path within the disc,
        // so it does not fix the wording around it.
        std::string message;
    } cases[] = {
        {"folder without BDMV", (folder / "empty").string(),
         "The source cannot be imported: \"" + (folder / "empty").string() + "\" is not a disc source"},
        {"missing source", (folder / "none").string(), "\"" + (folder / "none").string() + "\" does not exist."},
        {"menu stream file missing", (folder / "menu").string(), "BDMV/STREAM/00001.m2ts"},
    };
    for (const Case& c : cases) {
        TMBErrorRef error;
        EXPECT_FALSE(runImport(c.path, &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->localizedDescription().find(c.message), std::string::npos) << c.name << ": " << error->localizedDescription();
        EXPECT_EQ(error->localizedDescription().find('\n'), std::string::npos) << c.name;
    }
}

TEST(TMJJobImport, ChosenPathsAreNormalisedAndAnImageIsReadByItsDriver) {
    TMBRef<TMBFileAlias> alias;
    TMBRef<UDFDriver> driver;
    // Choosing the BDMV folder itself yields the disc folder above it. A folder gets no driver,
    // whereas the image below does, and the same two variables are filled again by the second
    // call.
    ASSERT_TRUE(TMJJobImport::volumeAliasForImport(fixture("disc-simple/BDMV"), &alias, &driver, nullptr));
    EXPECT_EQ(alias->path(), fixture("disc-simple"));
    EXPECT_FALSE(driver);
    ASSERT_TRUE(TMJJobImport::volumeAliasForImport(fixture("disc-simple.iso"), &alias, &driver, nullptr));
    EXPECT_EQ(alias->path(), fixture("disc-simple.iso"));
    ASSERT_TRUE(driver);
    EXPECT_TRUE(driver->isImgMedia());
    // The driver was handed to the caller, so the test releases it when done.
    driver->releaseResources();
}

TEST(TMJJobImport, AJobCarriedAtTheSourcesRootIsRestoredWithoutVerifying) {
    ScratchFolder folder("job-carried");
    fs::copy(fixture("disc-simple"), folder / "disc", fs::copy_options::recursive);
    TMBErrorRef error;
    TMBRef<TMJModel> model = importedJob((folder / "disc").string(), &error);
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->beginTransaction());
    // Marks this job: a fresh import has nine registers, this one ten with 4 in front. Finding the
    // 4 after the import proves that the carried job was used.
    model->insertPrimitiveObject(TMBValue(4u), "bdmvRegisters", 0);
    ASSERT_TRUE(model->endTransactionWithUndoAction(""));
    // A job is never saved inside its own source: it is written beside it and carried in by hand.
    ASSERT_TRUE(TMJJobDocument::writeModelToFile(*model, (folder / "Carried.TAMBER").string(), &error));
    fs::rename(folder / "Carried.TAMBER", folder / "disc/Carried.TAMBER");
    // Done after the job was saved, so the source no longer matches the digest stored in it. The
    // capital letters of the file's extension also have to be accepted for the job to be found.
    changeByte(folder / "disc/BDMV/CLIPINF/00000.clpi", 40);

    TMBRef<TMJModel> restored = runImport((folder / "disc").string(), &error);
    ASSERT_TRUE(restored) << error->localizedDescription();
    EXPECT_EQ(registersOf(*restored), registersOf(*model));
    EXPECT_EQ(restored->volumePath(), (folder / "disc").string());
    ASSERT_TRUE(restored->sourceVolume());
    // The restored job keeps its old digest. Import lets the mismatch pass, but an explicit check
    // still reports it.
    EXPECT_FALSE(restored->verifyDigestForBdmvData(&error));
    EXPECT_EQ(error->localizedDescription(), "Files in the job source have changed since the job was created.");
    restored->cancelTransaction();

    // A carried job that cannot be read makes the import fail with an error naming it; the import
    // does not fall back to a fresh job, which would silently lose the user's work.
    writeFile(folder / "disc/Carried.TAMBER", {1, 2, 3});
    EXPECT_FALSE(runImport((folder / "disc").string(), &error));
    EXPECT_NE(error->localizedDescription().find("Carried.TAMBER"), std::string::npos) << error->localizedDescription();
}

TEST(TMJJobImport, ReportableErrorsAreOneLineAndClassifiedByType) {
    // A pair of line breaks becomes one space and a single one also becomes one. Three in a row
    // count as a pair and a single, which gives the two spaces before "d".
    EXPECT_EQ(TMJModel::singleLineText("a\n\nb\nc\n\n\nd"), "a b c  d");
    TMBErrorRef error = TMJModel::reportableErrorWithType(2, "Too long.\n\nShorten it.", "00001.mpls", 300);
    EXPECT_EQ(error->localizedDescription(), "Too long. Shorten it.");
    EXPECT_EQ(error->objectForKey(TMBVirtualUDFVolume::errorTypeKey).uint64Value(), 2u);
    EXPECT_EQ(error->objectForKey(TMBVirtualUDFVolume::errorNodeNameKey).stringValue(), "00001.mpls");
    EXPECT_EQ(error->objectForKey(TMBVirtualUDFVolume::errorSectorStartKey).uint64Value(), 300u);

    // Adds the ignored mark to an error of type 2, which would otherwise count as an error. The
    // case below puts it in both lists, so each of them has to respect the mark.
    auto ignored = TMBShared::errorWithError(TMJModel::reportableErrorWithType(2, "ignored"), TMBValue(true), TMJModel::errorIgnoredKey);
    struct Case {
        const char* name;
        TMBValue::Array permanent, temporary;
        // Type 1 raises only the warning flag and type 2 only the error flag, while type 3 raises
        // error and disaster together. Type 0 raises none.
        bool warning, error, disaster;
    } cases[] = {
        {"none", {}, {}, false, false, false},
        {"notice", {TMBValue(TMJModel::reportableErrorWithType(0, "n"))}, {}, false, false, false},
        {"warning", {}, {TMBValue(TMJModel::reportableErrorWithType(1, "w"))}, true, false, false},
        {"error", {TMBValue(TMJModel::reportableErrorWithType(2, "e"))}, {}, false, true, false},
        {"ignored error", {TMBValue(ignored)}, {TMBValue(ignored)}, false, false, false},
        {"disaster", {}, {TMBValue(TMJModel::reportableErrorWithType(3, "d"))}, false, true, true},
    };
    // One model serves all the cases. Each case sets both lists, empty ones included, so nothing
    // is left over from the case before, and the transaction is cancelled at the end because
    // nothing needs to be kept.
    TMBRef<TMJModel> model = TMBTransactionRootObject::createRoot<TMJModel>();
    for (const Case& c : cases) {
        model->setPrimitiveValue(TMBValue(c.permanent), "permanentReportableErrors");
        model->setPrimitiveValue(TMBValue(c.temporary), "temporaryReportableErrors");
        EXPECT_EQ(model->hasReportableErrorTypeWarning(), c.warning) << c.name;
        EXPECT_EQ(model->hasReportableErrorTypeError(), c.error) << c.name;
        EXPECT_EQ(model->hasReportableErrorTypeDisaster(), c.disaster) << c.name;
    }
    model->cancelTransaction();
}
