// The desktop program's outputs besides the export: Write Summary… writes an image that imports back
// as the job; Burn… on a libburn stdio: pseudo-drive writes the bytes of the exported image, refuses a
// pre-sized medium too small for the volume before writing, and keeps the document open while it
// runs; Erase Rewritable Disc… refuses a medium that cannot be erased before asking.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <filesystem>

#include "InterfaceTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "TMBProgressController.h"
#include "TMJDocumentController.h"
#include "TMJJobWindow.h"
#include "TestFiles.h"
#include "TestFolder.h"

namespace {
namespace fs = std::filesystem;

// Runs the summary, burn and erase outputs from the delegate or its burn controller, with scripted
// prompts answering the questions and recording what was asked. Regular files in a fresh folder
// serve as media through libburn's stdio: addresses, so results can be compared byte by byte.
// Outputs finish after the starting call has returned: the delegate's outputFinished signal raises
// a counter, and waitForOutput waits for that counter and for idle operations before it reads the
// last error. Refusals, in contrast, are checked right after the call, from its return value and
// the recorded prompts.
class TMJOutputFlowTest : public testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        folder = freshTestFolder("interface-output");
        delegate = std::make_unique<TMJAppDelegate>(prompts);
        // Counts completed outputs over the whole test and is never set back, so waitForOutput
        // takes a running total: 1 for an export, then 2 for the burn after it.
        QObject::connect(delegate.get(), &TMJAppDelegate::outputFinished, [this] { ++finishedOutputs; });
        // Null when the import fails, which is why the tests that use the document assert it
        // first.
        document = importThroughController(documents(), testDataPath("disc-simple").string());
    }
    void TearDown() override {
        waitUntil([] { return !TMBProgressController::hasOperations(); });
        delegate.reset();
    }
    TMJDocumentController& documents() { return delegate->documentController(); }
    std::string pseudoDrive(const std::string& name) const { return "stdio:" + (folder / name).string(); }
    // Waits for the next output to finish and answers its error's text (empty on success).
    std::string waitForOutput(int count) {
        // Both conditions are needed: the signal tells that the output ended, and the second check
        // that no operation is left running. A timeout comes back as text, so a comparison with ""
        // fails and names the reason.
        if (!waitUntil([&] { return finishedOutputs >= count && !TMBProgressController::hasOperations(); }, 300)) return "timed out";
        const TMBErrorRef& error = delegate->lastOutputError();
        return error ? error->localizedDescription() : std::string();
    }
    // Used in failure messages, where the list may well be empty; front() on an empty vector would
    // be undefined.
    std::string firstError() const { return prompts.errors.empty() ? std::string() : prompts.errors.front().toStdString(); }

    ScriptedPrompts prompts;
    fs::path folder;
    std::unique_ptr<TMJAppDelegate> delegate;
    TMJDocument* document = nullptr;
    int finishedOutputs = 0;
};

TEST_F(TMJOutputFlowTest, WriteSummaryWritesAnImageThatImportsBackAsTheJob) {
    ASSERT_TRUE(document) << firstError();
    // Changes the job after the import. The source disc does not carry this name, so finding it in
    // the restored job shows that the edited state went into the summary.
    delegate->windowForDocument(*document)->controller().setVolumeIdentifier("SUMMARIZED");
    const fs::path summary = folder / "job summary.iso";
    prompts.imageLocation = QString::fromStdString(summary.string());
    delegate->writeSummaryImage(*document);
    EXPECT_EQ(waitForOutput(1), "");
    ASSERT_TRUE(fs::exists(summary));

    TMJDocument* restored = importThroughController(documents(), summary.string());
    ASSERT_TRUE(restored) << firstError();
    EXPECT_EQ(delegate->windowForDocument(*restored)->controller().volumeIdentifier().toStdString(), "SUMMARIZED");
    EXPECT_TRUE(prompts.errors.empty()) << firstError();
}

TEST_F(TMJOutputFlowTest, ASummaryIsNotWrittenOverTheJobsFile) {
    ASSERT_TRUE(document);
    // No location stands for a cancelled save panel.
    prompts.imageLocation.clear();
    delegate->writeSummaryImage(*document);
    EXPECT_FALSE(TMBProgressController::hasOperations()) << "a cancelled save panel writes nothing";
    const fs::path job = folder / "job.tamber";
    ASSERT_TRUE(documents().saveDocumentAs(*document, QString::fromStdString(job.string())));
    // The bytes are kept from before the attempt, so that the last check can tell a refusal from a
    // rewrite of the job file.
    const std::vector<uint8_t> saved = readFile(job);
    EXPECT_FALSE(delegate->writeSummaryImage(*document, QString::fromStdString(job.string())));
    ASSERT_EQ(prompts.errors.size(), 1u) << "the refusal is shown";
    EXPECT_NE(prompts.errors.front().toStdString().find(job.string()), std::string::npos) << firstError();
    EXPECT_FALSE(TMBProgressController::hasOperations());
    EXPECT_TRUE(readFile(job) == saved);
}

TEST_F(TMJOutputFlowTest, BurningToAPseudoDriveWritesTheExportedImage) {
    ASSERT_TRUE(document) << firstError();
    // Fixes the time for the export and the burn, which run one after the other; differing time
    // stamps would break the byte comparison. The variable has to stay set until the burn has
    // ended.
    ScopedEnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    const fs::path image = folder / "image.iso";
    ASSERT_TRUE(delegate->exportDiscImage(*document, QString::fromStdString(image.string()))) << firstError();
    ASSERT_EQ(waitForOutput(1), "");

    prompts.driveChoice = pseudoDrive("medium.bin");
    ASSERT_TRUE(delegate->burnDiscImage(*document)) << firstError();
    EXPECT_EQ(prompts.offeredDrives.size(), 1u) << "the drive is chosen first";
    EXPECT_EQ(waitForOutput(2), "");
    EXPECT_TRUE(readFile(folder / "medium.bin") == readFile(image)) << "the burned bytes differ from the exported image";
    ASSERT_EQ(prompts.burnQuestions.size(), 1u);
    EXPECT_NE(prompts.burnQuestions.front().first.toStdString().find("Burn \"disc-simple\" (4832 sectors) to \"" + pseudoDrive("medium.bin")),
              std::string::npos)
        << prompts.burnQuestions.front().first.toStdString();
    EXPECT_TRUE(prompts.errors.empty()) << firstError();
}

TEST_F(TMJOutputFlowTest, BurnRefusalsAreShownBeforeAnythingIsWritten) {
    ASSERT_TRUE(document);
    // 2 * 1024 * 1024 bytes are 1024 sectors of 2048 bytes, far below the 4832 the volume needs.
    // The fill is not zero, so that zeros written to the medium would show up too.
    const std::vector<uint8_t> pattern(2 * 1024 * 1024, 0x5A);
    writeFile(folder / "small.bin", pattern);
    EXPECT_FALSE(delegate->burnController().burnDocumentToDevice(*document, pseudoDrive("small.bin"), [](const TMBErrorRef&) {}));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors.front().toStdString(), "The volume needs 4832 sectors, but the medium in \"" + pseudoDrive("small.bin") +
                                                        "\" has only 1024 free sectors: nothing was written.");
    EXPECT_TRUE(prompts.burnQuestions.empty()) << "a refused medium is not offered for burning";
    EXPECT_TRUE(readFile(folder / "small.bin") == pattern) << "the medium was written";

    prompts.acceptBurn = false;
    EXPECT_FALSE(delegate->burnController().burnDocumentToDevice(*document, pseudoDrive("declined.bin"), [](const TMBErrorRef&) {}));
    // The prompts keep their records for the whole test: this is the first burn question, and the
    // single error counted below is still the one from the small medium.
    EXPECT_EQ(prompts.burnQuestions.size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "declined.bin")) << "a declined burn writes nothing";
    EXPECT_EQ(prompts.errors.size(), 1u) << "declining is not an error";

    // Without a choice the drive prompt counts as cancelled, and the burn ends before its own
    // question.
    prompts.driveChoice.reset();
    EXPECT_FALSE(delegate->burnDiscImage(*document));
    EXPECT_EQ(prompts.burnQuestions.size(), 1u) << "no drive chosen: nothing more is asked";
}

TEST_F(TMJOutputFlowTest, ClosingTheDocumentDuringABurnIsRefused) {
    ASSERT_TRUE(document);
    bool finished = false;
    ASSERT_TRUE(delegate->burnController().burnDocumentToDevice(*document, pseudoDrive("running.bin"),
                                                                [&](const TMBErrorRef&) { finished = true; }))
        << firstError();
    ASSERT_TRUE(TMBProgressController::hasOperationsForOwner(document->progressOwner()));
    // Answers "no" when asked to stop the running burn, so both closing and quitting have to give
    // way.
    prompts.stopOperations = false;
    EXPECT_FALSE(documents().closeDocument(*document));
    EXPECT_EQ(prompts.stopRequests.size(), 1u);
    EXPECT_EQ(documents().documents().size(), 1u);
    EXPECT_TRUE(document->immutableModel()) << "the model stays while the burn reads it";
    EXPECT_FALSE(delegate->quit());
    // The completion callback writes to the local `finished`, so the burn has to end before this
    // test returns.
    ASSERT_TRUE(waitUntil([&] { return finished && !TMBProgressController::hasOperations(); }, 300));
    // The same call that was refused above succeeds once the burn is over.
    EXPECT_TRUE(documents().closeDocument(*document));
}

TEST_F(TMJOutputFlowTest, AMediumThatCannotBeErasedIsRefusedBeforeAsking) {
    // A plain file of 1 MiB serves as the medium; it can be written but not erased.
    writeFile(folder / "rewritable.bin", std::vector<uint8_t>(1024 * 1024, 0));
    prompts.driveChoice = pseudoDrive("rewritable.bin");
    EXPECT_FALSE(delegate->eraseRewritableDisc());
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors.front().toStdString().find("cannot be erased"), std::string::npos) << firstError();
    EXPECT_TRUE(prompts.eraseQuestions.empty());
}
}  // namespace
