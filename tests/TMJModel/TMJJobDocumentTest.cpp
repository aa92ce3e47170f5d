// Job documents: saving and reading back a job, reopening it against a source that was renamed, changed
// or deleted, reverting, and job archives that are damaged or not a job's (one error naming the file,
// never a crash).
#include <gtest/gtest.h>

#include "TMBRunLoop.h"
#include "TMBShared.h"
#include "TMBTransactionArchiver.h"
#include "TMJJobDocument.h"
#include "TMJModelTestSupport.h"
#include "TMJTracer.h"

namespace fs = std::filesystem;

namespace {
std::string fixture(const std::string& name) { return std::string(TAMBER_TEST_DATA) + "/" + name; }

// Archives like a job does but has a different root class. The damaged-archive test needs such a
// well-formed archive, so that the refusal has to come from the kind of root and not from broken
// bytes.
class ForeignRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(ForeignRoot, TMBTransactionRootObject)
public:
    uint32_t transactionObjectVersion() const override { return 3; }
    TMB_PROPERTY(std::string, title, Title)
};

// Gives each test its own scratch folder holding a copy of disc-simple and a job saved from it. A
// test may therefore rename, alter or delete the source, or overwrite the job file, without
// touching the shared test data or another test.
class TMJJobDocumentTest : public testing::Test {
protected:
    // An ASSERT that fails here ends the set-up, and GoogleTest then skips the test body, so the
    // tests can rely on the job file and `saved` being there. The expectations on the way state
    // the rule for a new document: it has no path until it is written, and writing gives it the
    // path and leaves it unedited.
    void SetUp() override {
        fs::copy(fixture("disc-simple"), folder / "disc", fs::copy_options::recursive);
        TMBErrorRef error;
        TMBRef<TMJModel> model = runImport((folder / "disc").string(), &error);
        ASSERT_TRUE(model) << error->localizedDescription();
        std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithModel(model, &error);
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->filePath().empty());
        ASSERT_TRUE(document->writeToFile(jobPath(), &error)) << error->localizedDescription();
        EXPECT_EQ(document->filePath(), jobPath());
        EXPECT_FALSE(document->isEdited());
        // Taken from the model in memory and not from the file, so the first test can compare the
        // two independently.
        saved = TMJJobDocument::dataOfModel(document->mutableModel(), nullptr);
        ASSERT_TRUE(saved);
    }
    // Lies beside the source folder, not within it, so the job survives when a test removes or
    // renames the disc.
    std::string jobPath() const { return (folder / "job.tamber").string(); }

    ScratchFolder folder{"job-document"};
    // Archive of the job as SetUp wrote it. Tests compare against it, and the damaged-archive test
    // cuts and alters copies of it, so it has to stay unchanged.
    std::shared_ptr<const TMBValue::Bytes> saved;
};
}  // namespace
TMB_TRANSACTION_CLASS_DEFINE(ForeignRoot)

TEST_F(TMJJobDocumentTest, SavedJobReadsBackAsItWasSaved) {
    // Byte equality works only while archiving the same model twice gives the same bytes; anything
    // that varied between runs of the archiver would break this and the revert test.
    EXPECT_EQ(readFile(jobPath()), *saved);
    EXPECT_EQ(folder.entries().size(), 2u);  // the disc and the job, no temporary file left
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath(), &error);
    ASSERT_TRUE(document) << error->localizedDescription();
    EXPECT_FALSE(document->isEdited());
    TMBRef<TMJModel> job = document->immutableModel();
    EXPECT_EQ(job->transactionArchiveVersion(), 3u);
    ASSERT_TRUE(job->sourceVolume());
    EXPECT_EQ(job->volumePath(), (folder / "disc").string());
    // Archives the model that was read back: a property lost, defaulted or reordered on reading
    // would show up here as different bytes.
    EXPECT_EQ(*TMJJobDocument::dataOfModel(*job, nullptr), *saved);
}

TEST_F(TMJJobDocumentTest, AReopenedJobHasItsOwnTracerRunningItsNavigationOnTheMainThread) {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath(), &error);
    ASSERT_TRUE(document) << error->localizedDescription();
    TMBRef<TMJModel> job = document->immutableModel();
    TMJTracer* const tracer = job->tracer();
    ASSERT_TRUE(tracer);
    // Pointer comparison on purpose: the tracer must work on the job's own content and volume
    // objects, and an equal copy would not do.
    EXPECT_EQ(tracer->content().get(), job->bdmvContent().get());
    EXPECT_EQ(tracer->sourceVolume(), job->sourceVolume().get());
    tracer->executeCycling(true);
    tracer->executeCommands(true);
    // disc-simple: First Play → movie object 2 → Top Menu → movie object 1 → title 1 → playlist 0.
    const bool plays = TMBRunLoop::main().runUntil([&] { return tracer->movieExecutionPlayback() != nullptr; }, 10);
    // EXPECT and not ASSERT, so that a timeout still reaches the call below that stops the
    // cycling.
    EXPECT_TRUE(plays);
    // PSR 4 holds the title number and PSR 6 the playlist, so the values 1 and 0 show that
    // navigation ended at title 1 playing playlist 0 and not merely at some playback.
    EXPECT_EQ(tracer->registers().valueForPsrID(4), 1);
    EXPECT_EQ(tracer->registers().valueForPsrID(6), 0);
    // The main run loop outlives this test, so the tracer is told to stop before the test leaves.
    tracer->executeCycling(false);
}

// The cases share one job file that is never rewritten, so each one reopens the job exactly as
// SetUp saved it, and only the state of the source differs.
TEST_F(TMJJobDocumentTest, ReopeningFollowsARenamedOrRestoredSourceAndRefusesAChangedOrMissingOne) {
    const fs::path clipInfo = folder / "disc/BDMV/CLIPINF/00000.clpi";
    // Flipping the lowest bit is its own inverse, 0x20 becoming 0x21 and then 0x20 again, so one
    // function serves as both change and undo. The file keeps its length, which leaves only its
    // content to give the change away.
    auto flipByte = [&clipInfo] {
        std::vector<uint8_t> bytes = readFile(clipInfo);
        bytes[40] ^= 1;
        writeFile(clipInfo, bytes);
    };
    // Each change is undone after its case; deleting comes last.
    struct Case {
        const char* name;
        std::function<void()> change, undo;
        std::string message;  // empty: opens
        // Expected isEdited() right after opening. It is true where the source had to be found
        // again, as a renamed folder or as a new folder under the old name, even though the user
        // changed nothing.
        bool edited;
    } cases[] = {
        {"unchanged", [] {}, [] {}, "", false},
        {"source folder renamed", [&] { fs::rename(folder / "disc", folder / "renamed"); },
         [&] { fs::rename(folder / "renamed", folder / "disc"); }, "", true},
        {"one byte of a clip information file changed", flipByte, flipByte,
         "Files in the job source have changed since the job was created.", false},
        {"source restored under its name from a copy",
         [&] {
             // The copy has to be made before the original is removed. The result has the old path
             // and the old content but is a different folder to the file system, which sets this
             // case apart from the unchanged one.
             fs::copy(folder / "disc", folder / "copy", fs::copy_options::recursive);
             fs::remove_all(folder / "disc");
             fs::rename(folder / "copy", folder / "disc");
         },
         [] {}, "", true},
        {"source deleted", [&] { fs::remove_all(folder / "disc"); }, [] {},
         "Job source “" + (folder / "disc").string() + "” can no longer be found.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        TMBErrorRef error;
        std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath(), &error);
        if (!c.message.empty()) {
            EXPECT_FALSE(document);
            EXPECT_EQ(error->localizedDescription(), c.message);
        } else {
            ASSERT_TRUE(document) << error->localizedDescription();
            EXPECT_EQ(document->isEdited(), c.edited);
            // Compares file system identity, so a different spelling of the same path still
            // passes. The folder "renamed" exists only during the rename case, which makes its
            // presence enough to pick the expected folder.
            EXPECT_TRUE(fs::equivalent(document->immutableModel()->volumePath(), fs::exists(folder / "renamed") ? folder / "renamed" : folder / "disc"));
        }
        // The document goes first, so the job it holds is released before the source is moved or
        // rewritten under it.
        document.reset();
        c.undo();
    }
}

// Removes one of the nine registers in a committed transaction, then expects the revert to bring
// back the count, the unedited state and the exact saved bytes. After the revert the model is
// asked for again through the document instead of using the earlier reference.
TEST_F(TMJJobDocumentTest, RevertTakesTheSavedModelBack) {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath(), &error);
    ASSERT_TRUE(document);
    TMJModel& model = document->mutableModel();
    ASSERT_TRUE(model.beginTransaction());
    model.removePrimitiveObjectFromKey("bdmvRegisters", 0);
    ASSERT_TRUE(model.endTransactionWithUndoAction("Remove Register"));
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->immutableModel()->countOfBdmvRegisters(), 8u);
    ASSERT_TRUE(document->revert(&error)) << error->localizedDescription();
    EXPECT_FALSE(document->isEdited());
    // The undo history has to go with the discarded edit; an undo kept from before the revert
    // would apply to a state that is no longer there.
    EXPECT_FALSE(document->undoManager().canUndo());
    EXPECT_EQ(document->immutableModel()->countOfBdmvRegisters(), 9u);
    EXPECT_EQ(*TMJJobDocument::dataOfModel(*document->immutableModel(), nullptr), *saved);
}

// Shows why comparing undo counts cannot decide whether a job is edited. The save happens at count
// 1, undo goes to 0, redo returns to 1 and is the saved job, then undo and a different removal
// reach 1 again with other content.
TEST_F(TMJJobDocumentTest, AnEditAfterUndoingPastTheSavePointIsEditedThoughTheUndoCountMatches) {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath(), &error);
    ASSERT_TRUE(document);
    TMJModel& model = document->mutableModel();
    // The ASSERTs return from this lambda only, not from the test, so a failed removal is recorded
    // and the test carries on.
    const auto removeRegister = [&](std::size_t index) {
        ASSERT_TRUE(model.beginTransaction());
        model.removePrimitiveObjectFromKey("bdmvRegisters", index);
        ASSERT_TRUE(model.endTransactionWithUndoAction("Remove Register"));
    };
    removeRegister(0);
    ASSERT_TRUE(document->writeToFile(jobPath(), &error));
    EXPECT_FALSE(document->isEdited());
    document->undoManager().undo();
    EXPECT_TRUE(document->isEdited());
    document->undoManager().redo();
    EXPECT_FALSE(document->isEdited()) << "redo comes back to the saved job";
    document->undoManager().undo();
    // Removes index 1 where the saved job had lost index 0: the count matches the save point while
    // the registers differ.
    removeRegister(1);
    EXPECT_EQ(document->undoManager().undoCount(), 1u);
    EXPECT_TRUE(document->isEdited()) << "another edit at the saved count is not the saved job";
    ASSERT_TRUE(document->writeToFile(jobPath(), &error));
    EXPECT_FALSE(document->isEdited());
}

TEST_F(TMJJobDocumentTest, DamagedAndForeignArchivesAreOneErrorNamingTheFile) {
    // A new root accepts the title without beginTransaction(), and the transaction is ended before
    // the object is archived.
    TMBRef<ForeignRoot> foreign = TMBTransactionRootObject::createRoot<ForeignRoot>();
    foreign->setTitle("not a job");
    foreign->endTransactionWithUndoAction("");
    const TMBValue::Bytes foreignArchive = *TMBTransactionArchiver::archivedRootObject(*foreign);
    struct Case {
        const char* name;
        TMBValue::Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"not an archive", {'h', 'e', 'l', 'l', 'o'}},
        {"first half", TMBValue::Bytes(saved->begin(), saved->begin() + saved->size() / 2)},
        {"all but the last byte", TMBValue::Bytes(saved->begin(), saved->end() - 1)},
        {"another root class", foreignArchive},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same job file. The cut archives come from `saved` in memory, so
        // one case does not affect the next.
        writeFile(jobPath(), c.bytes);
        TMBErrorRef error;
        EXPECT_FALSE(TMJJobDocument::modelWithFile(jobPath(), &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // reason after the colon differs from case to case and is left open.
        EXPECT_EQ(error->localizedDescription().rfind("The job \"" + jobPath() + "\" cannot be read: ", 0), 0u)
            << c.name << ": " << error->localizedDescription();
    }
    // Every single changed byte: refused with one error, or a job that still has what a job needs.
    for (std::size_t at = 0; at < saved->size(); at += 7) {
        // A new copy for each offset keeps the damage to one byte at a time, at offsets 0, 7, 14
        // and so on.
        TMBValue::Bytes bytes = *saved;
        // XOR with a nonzero value is certain to change the byte; 0x00, for example, becomes 0xA5.
        bytes[at] ^= 0xA5;
        TMBErrorRef error;
        TMBRef<TMJModel> model = TMJJobDocument::modelWithData(bytes, "mutated", &error);
        if (!model) {
            ASSERT_TRUE(error) << at;
            continue;
        }
        // A changed byte may fall in a value that still reads well, such as a character of a text,
        // so success is allowed. What counts is that the model still has its alias, its content
        // and a 20-byte digest.
        EXPECT_TRUE(model->volumeAlias() && model->bdmvContent() && model->bdmvDataDigest().size() == 20) << at;
        // A model read this way comes with a transaction open, which has to be ended or, as here,
        // cancelled.
        model->cancelTransaction();
    }
    TMBErrorRef error;
    EXPECT_FALSE(TMJJobDocument::modelWithFile((folder / "none.tamber").string(), &error));
    EXPECT_EQ(error->localizedDescription(),
              "The job \"" + (folder / "none.tamber").string() + "\" cannot be read: No such file or directory");
}

// Identifiers are filtered when an archive is read: 4223 is the highest of the inserted ones to
// survive, while 4224 and above are dropped without failing the whole job.
TEST_F(TMJJobDocumentTest, RegisterIdentifiersThatNameNoRegisterAreDropped) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJJobDocument::modelWithFile(jobPath(), &error);
    ASSERT_TRUE(model);
    // Each insertion goes to index 0, so the list ends up in reverse, with 4223 directly before
    // the nine imported registers. The last value does not fit in 32 bits, so it has to be
    // compared at full width.
    for (uint64_t identifier : {4223ull, 4224ull, 5000ull, 0xFFFFFFFFull, 0x7FFFFFFFFFFFull})
        model->insertPrimitiveObject(TMBValue(static_cast<unsigned long long>(identifier)), "bdmvRegisters", 0);
    ASSERT_TRUE(model->endTransactionWithUndoAction(""));
    const TMBValue::Bytes archive = *TMJJobDocument::dataOfModel(*model, nullptr);
    TMBRef<TMJModel> read = TMJJobDocument::modelWithData(archive, "registers", &error);
    ASSERT_TRUE(read) << error->localizedDescription();
    // Nine imported registers and five inserted make 14; dropping four leaves 10, with 4223 first
    // and the imported 4100 moved to index 1.
    ASSERT_EQ(read->countOfBdmvRegisters(), 10u);
    EXPECT_EQ(read->objectInBdmvRegistersAtIndex(0).uint64Value(), 4223u);
    EXPECT_EQ(read->objectInBdmvRegistersAtIndex(1).uint64Value(), 4100u);
    read->cancelTransaction();
}

TEST_F(TMJJobDocumentTest, AJobIsNotWrittenOverAFolderOrIntoAMissingOne) {
    TMBErrorRef error;
    std::unique_ptr<TMJJobDocument> document = TMJJobDocument::documentWithFile(jobPath(), &error);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->writeToFile((folder / "disc").string(), &error));
    EXPECT_EQ(error->localizedDescription(), "\"" + (folder / "disc").string() + "\" is a folder: name the job file to write.");
    EXPECT_FALSE(document->writeToFile((folder / "none/job.tamber").string(), &error));
    EXPECT_NE(error->localizedDescription().find("cannot be created in"), std::string::npos) << error->localizedDescription();
    // The two failed writes must leave the document tied to its old file, so that a later save
    // still goes there.
    EXPECT_EQ(document->filePath(), jobPath());
}
