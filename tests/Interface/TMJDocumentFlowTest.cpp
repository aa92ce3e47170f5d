// The desktop program's document flow end to end on the offscreen platform: import, an edit through
// the job window with its undo name in the Edit menu, undo and redo, save, close, reopen (verified),
// export and the image's label; a source found again with "Find Source…"; closing during an export
// and quitting while work runs are refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <fstream>
#include <filesystem>

#include "InterfaceTestSupport.h"
#include "TMBProgressController.h"
#include "TMJDocumentController.h"
#include "TMJJobWindow.h"
#include "TestFolder.h"

namespace {
namespace fs = std::filesystem;

class TMJDocumentFlowTest : public testing::Test {
protected:
    // The application object comes first, since Qt needs it before any widget is made. Each test
    // then gets a fresh folder and a delegate of its own.
    void SetUp() override {
        ensureApplication();
        folder = freshTestFolder("interface-flow");
        delegate = std::make_unique<TMJAppDelegate>(prompts);
    }
    void TearDown() override {
        // Work still running may use the documents, so it has to end before the delegate that owns
        // the controller goes.
        waitUntil([] { return !TMBProgressController::hasOperations(); });
        delegate.reset();
    }
    TMJDocumentController& documents() { return delegate->documentController(); }
    // Types into a field of the window and ends editing, as a user does.
    static void typeInto(QLineEdit& field, const QString& text) {
        // setText clears the field's modified flag and does not emit editingFinished, so both are
        // done by hand to look like typing.
        field.setText(text);
        field.setModified(true);
        emit field.editingFinished();
    }
    // The Edit menu's items are refreshed when the menu opens.
    static QString menuText(TMJJobWindow& window, QAction* action) {
        window.refresh();
        return action->text();
    }

    // Holds the answers a test gives in advance and records what was asked and which errors were
    // shown. It is declared before the delegate that is built on it, so it is destroyed after it.
    ScriptedPrompts prompts;
    fs::path folder;
    std::unique_ptr<TMJAppDelegate> delegate;
};

TEST_F(TMJDocumentFlowTest, ImportEditUndoSaveCloseReopenAndExportCarryTheNewVolumeIdentifier) {
    TMJDocument* document = importThroughController(documents(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document) << (prompts.errors.empty() ? "" : prompts.errors.front().toStdString());
    TMJJobWindow* window = delegate->windowForDocument(*document);
    ASSERT_TRUE(window);
    EXPECT_TRUE(document->isUntitled());
    EXPECT_TRUE(document->canSave());
    // Kept from the import and not spelled out, so that the undo below can be compared with
    // whatever the test disc holds.
    const QString original = window->controller().volumeIdentifier();
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it was set,
    // whether or not the mark is showing.
    EXPECT_EQ(window->windowTitle().toStdString(), original.toStdString() + "[*]");

    typeInto(*window->volumeIdentifierField(), "NEW_LABEL");
    EXPECT_EQ(window->controller().volumeIdentifier().toStdString(), "NEW_LABEL");
    EXPECT_EQ(menuText(*window, window->undoAction()).toStdString(), "Undo Change Volume Identifier");
    EXPECT_TRUE(window->isWindowModified());

    // Undo goes through the menu's action, and the field is compared as well as the controller, so
    // the path back to the window is covered. The redo leaves NEW_LABEL in place for the save.
    window->undoAction()->trigger();
    EXPECT_EQ(window->controller().volumeIdentifier(), original);
    EXPECT_EQ(window->volumeIdentifierField()->text(), original);
    EXPECT_EQ(menuText(*window, window->redoAction()).toStdString(), "Redo Change Volume Identifier");
    window->redoAction()->trigger();
    EXPECT_EQ(window->controller().volumeIdentifier().toStdString(), "NEW_LABEL");

    const QString jobPath = QString::fromStdString((folder / "simple.tamber").string());
    // Saving gives the untitled document its file: the edited state ends, the title becomes the
    // file name without its extension and the path joins the recent documents.
    ASSERT_TRUE(documents().saveDocumentAs(*document, jobPath));
    EXPECT_FALSE(document->isEdited());
    EXPECT_FALSE(document->canSave());
    EXPECT_EQ(window->windowTitle().toStdString(), "simple[*]");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(documents().recentDocuments().contains(jobPath));
    ASSERT_TRUE(documents().closeDocument(*document));
    EXPECT_TRUE(documents().documents().empty());

    // After the close the old document and window pointers are not used again. The reopened job is
    // looked up anew and starts without undo history, because the job file does not bring it back.
    TMJDocument* reopened = documents().openDocument(jobPath);
    ASSERT_TRUE(reopened) << (prompts.errors.empty() ? "" : prompts.errors.front().toStdString());
    TMJJobWindow* reopenedWindow = delegate->windowForDocument(*reopened);
    ASSERT_TRUE(reopenedWindow);
    EXPECT_EQ(reopenedWindow->controller().volumeIdentifier().toStdString(), "NEW_LABEL");
    EXPECT_FALSE(reopened->isEdited());
    EXPECT_FALSE(reopenedWindow->undoAction()->isEnabled());

    const std::string imagePath = (folder / "simple.iso").string();
    bool finished = false;
    // The export runs on after exportDiscImage returns, so the signal is connected before the
    // start and its end cannot be missed.
    QObject::connect(delegate.get(), &TMJAppDelegate::outputFinished, [&] { finished = true; });
    ASSERT_TRUE(delegate->exportDiscImage(*reopened, QString::fromStdString(imagePath))) << (prompts.errors.empty() ? "" : prompts.errors.front().toStdString());
    ASSERT_TRUE(waitUntil([&] { return finished; }, 120));
    // The text after << is evaluated only when the check fails, which means there is an error to
    // describe; without one the pointer is not followed.
    EXPECT_FALSE(delegate->lastOutputError()) << delegate->lastOutputError()->localizedDescription();
    // The label is read from the written image and not from the model, which shows that the edit
    // came through save, reopen and export.
    EXPECT_EQ(volumeIdentifierOfImage(imagePath), "NEW_LABEL");
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(TMJDocumentFlowTest, AJobWhoseSourceWentAsksForItAndIsMarkedChanged) {
    const fs::path source = folder / "disc";
    // The test works on a copy because it takes the source away later, and the shared test data
    // must stay as it is.
    fs::copy(testDataPath("disc-simple"), source, fs::copy_options::recursive);
    TMJDocument* document = importThroughController(documents(), source.string());
    ASSERT_TRUE(document);
    const QString jobPath = QString::fromStdString((folder / "job.tamber").string());
    ASSERT_TRUE(documents().saveDocumentAs(*document, jobPath));
    ASSERT_TRUE(documents().closeDocument(*document));
    const fs::path moved = folder / "elsewhere";
    fs::copy(source, moved, fs::copy_options::recursive);
    fs::remove_all(source);

    // An empty answer stands for a cancelled search. The open then fails after asking once, and no
    // error is shown.
    prompts.sourceToLocate.reset();
    EXPECT_FALSE(documents().openDocument(jobPath));
    ASSERT_EQ(prompts.locateRequests.size(), 1u);
    EXPECT_TRUE(prompts.errors.empty()) << "a cancel is not presented";

    // With the new place given, the job opens but differs from its file, which still names the old
    // one. That is why it counts as edited and can be reverted until it is saved.
    prompts.sourceToLocate = moved.string();
    TMJDocument* reopened = documents().openDocument(jobPath);
    ASSERT_TRUE(reopened) << (prompts.errors.empty() ? "" : prompts.errors.front().toStdString());
    EXPECT_TRUE(reopened->isEdited());
    EXPECT_TRUE(reopened->canRevert());
    ASSERT_TRUE(documents().saveDocument(*reopened));
    EXPECT_FALSE(reopened->isEdited());
}

TEST_F(TMJDocumentFlowTest, AReopenedJobWhoseSourceChangedIsRefusedWithTheOpenFailureText) {
    const fs::path source = folder / "disc";
    fs::copy(testDataPath("disc-simple"), source, fs::copy_options::recursive);
    TMJDocument* document = importThroughController(documents(), source.string());
    ASSERT_TRUE(document);
    const QString jobPath = QString::fromStdString((folder / "job.tamber").string());
    ASSERT_TRUE(documents().saveDocumentAs(*document, jobPath));
    ASSERT_TRUE(documents().closeDocument(*document));
    // The source stays where it is but its playlist grows, so it is found and then refused. The
    // temporary stream closes at the end of this statement, which puts the bytes in the file
    // before the open.
    std::ofstream(source / "BDMV" / "PLAYLIST" / "00000.mpls", std::ios::binary | std::ios::app) << "changed";

    EXPECT_FALSE(documents().openDocument(jobPath));
    ASSERT_EQ(prompts.errors.size(), 1u);
    // The comparison stops at the opening bracket, since the reason that follows it comes from the
    // failed check.
    EXPECT_TRUE(prompts.errors.front().startsWith("The job was not opened because the data model could not be initalized.\n\n("))
        << prompts.errors.front().toStdString();
    EXPECT_TRUE(documents().documents().empty());
}

TEST_F(TMJDocumentFlowTest, ClosingDuringAnExportAndQuittingWhileWorkRunsAreRefused) {
    TMJDocument* document = importThroughController(documents(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    TMJJobWindow* window = delegate->windowForDocument(*document);
    bool finished = false;
    QObject::connect(delegate.get(), &TMJAppDelegate::outputFinished, [&] { finished = true; });
    ASSERT_TRUE(delegate->exportDiscImage(*document, QString::fromStdString((folder / "running.iso").string())));
    // Makes sure the export is still running for this document; without that the refusals below
    // would prove nothing.
    ASSERT_TRUE(TMBProgressController::hasOperationsForOwner(document->progressOwner()));

    // The answer keeps the work running. Closing through the controller and closing the window
    // both have to ask, which makes two requests, and the document stays open.
    prompts.stopOperations = false;
    EXPECT_FALSE(documents().closeDocument(*document));
    window->close();
    EXPECT_EQ(prompts.stopRequests.size(), 2u);
    EXPECT_EQ(documents().documents().size(), 1u);
    EXPECT_TRUE(document->immutableModel()) << "the model stays while the export reads it";
    EXPECT_FALSE(delegate->quit());
    EXPECT_EQ(documents().documents().size(), 1u);

    // Waits for the signal and for the operation to be gone, since a remaining operation would
    // have the close refused again.
    ASSERT_TRUE(waitUntil([&] { return finished && !TMBProgressController::hasOperations(); }, 120));
    EXPECT_FALSE(delegate->lastOutputError());
    // The import was never saved, so the close needs an answer about saving; discarding lets it
    // through.
    prompts.saveChoice = TMJUserPrompts::SaveChoice::discard;
    EXPECT_TRUE(documents().closeDocument(*document));
}

TEST_F(TMJDocumentFlowTest, TheCloseAlertsSecondButtonStopsTheExport) {
    TMJDocument* document = importThroughController(documents(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    bool finished = false;
    QObject::connect(delegate.get(), &TMJAppDelegate::outputFinished, [&] { finished = true; });
    const fs::path image = folder / "stopped.iso";
    ASSERT_TRUE(delegate->exportDiscImage(*document, QString::fromStdString(image.string())));
    prompts.stopOperations = true;
    // The close is refused even though the user agrees to stop: the export ends in its own time,
    // and the document is closed by a second call below.
    EXPECT_FALSE(documents().closeDocument(*document));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 120));
    // The tiny export may have ended before the stop reached it; a stopped one leaves no image.
    const TMBErrorRef& error = delegate->lastOutputError();
    // Both endings are accepted, none or a cancel, but no other error. As above, the description
    // is fetched only when the check fails, so a null error is not followed.
    EXPECT_TRUE(!error || error->isCancel()) << error->localizedDescription();
    if (error) {
        EXPECT_FALSE(fs::exists(image));
    }
    ASSERT_TRUE(waitUntil([] { return !TMBProgressController::hasOperations(); }));
    EXPECT_TRUE(documents().closeDocument(*document));
}

TEST_F(TMJDocumentFlowTest, AnEditedJobAsksAboutSavingAndRevertGoesBackToTheFile) {
    TMJDocument* document = importThroughController(documents(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    TMJJobWindow* window = delegate->windowForDocument(*document);
    const QString jobPath = QString::fromStdString((folder / "edited.tamber").string());
    ASSERT_TRUE(documents().saveDocumentAs(*document, jobPath));
    // A revert needs both a file and a change against it. Just after the save there is no change,
    // and setting the author makes one.
    EXPECT_FALSE(document->canRevert());
    window->controller().setAuthor("Someone Else");
    EXPECT_TRUE(document->canRevert());

    prompts.saveChoice = TMJUserPrompts::SaveChoice::cancel;
    EXPECT_FALSE(documents().closeDocument(*document));
    // The cancelled close left the document as it was, so there is still something to revert. The
    // same window keeps serving the document afterwards, and the undo history is emptied with the
    // change.
    ASSERT_TRUE(documents().revertDocument(*document));
    EXPECT_FALSE(document->isEdited());
    EXPECT_NE(window->controller().author().toStdString(), "Someone Else");
    EXPECT_FALSE(document->undoManager().canUndo());

    window->controller().setAuthor("Someone Else");
    // Choosing to save writes to the file the document already has and then closes it. Opening
    // that file again shows that the author was written.
    prompts.saveChoice = TMJUserPrompts::SaveChoice::save;
    ASSERT_TRUE(documents().closeDocument(*document));
    TMJDocument* reopened = documents().openDocument(jobPath);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(delegate->windowForDocument(*reopened)->controller().author().toStdString(), "Someone Else");
}

TEST_F(TMJDocumentFlowTest, FilesGivenToTheProgramOpenJobsAndImportSources) {
    TMJDocument* document = importThroughController(documents(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    const QString jobPath = QString::fromStdString((folder / "given.tamber").string());
    ASSERT_TRUE(documents().saveDocumentAs(*document, jobPath));
    // The job is open already, so this call must not add a document. The dropped folder is a
    // source and goes through import instead.
    documents().openFiles({jobPath});
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(testDataPath("disc-multi").string()))});
    delegate->windowForDocument(*document)->openDroppedFiles(dropped);
    // The import runs in the background, so the test waits for its document and for the end of the
    // work. A count of exactly 2 is the first job and the import, without a second copy of the
    // job.
    ASSERT_TRUE(waitUntil([&] { return documents().documents().size() == 2 && !TMBProgressController::hasOperations(); }));
    EXPECT_EQ(documents().documentForFile(jobPath), document) << "an open job is not opened twice";
    // The newest document is last in the list. It comes from a source and has no job file yet, so
    // it is untitled.
    EXPECT_TRUE(documents().documents().back()->isUntitled());
}
}  // namespace
