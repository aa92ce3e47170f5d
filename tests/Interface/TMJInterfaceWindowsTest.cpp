// The windows around the jobs: grabs of each job window tab, the notes window's HTML, the preferences'
// authoring studio rules, the progress window's rows, every output in the File menu, and the toolbar's
// tab items.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include "InterfaceTestSupport.h"
#include "TMBProgressController.h"
#include "TMJAppPreferences.h"
#include "TMJAuthoringInfo.h"
#include "TMJFileListView.h"
#include "TMJJobWindow.h"
#include "TMJModel.h"
#include "TMJNotesWindow.h"
#include "TMJPreferencesWindow.h"
#include "TMJProgressWindow.h"
#include "TestFolder.h"

namespace {
// Drives the windows around a job through one app delegate per test, with scripted prompts in
// place of dialogs. Most tests import a sample disc through the document controller, ask the
// delegate for the window of that document, and then check the tabs, menus, toolbar or progress
// rows. The notes and preferences tests need no document and ask the delegate for their window
// directly. Exports run as operations that outlive the call which starts them, so the fixture lets
// them finish before it drops the delegate. Grabs are saved along the way under fixed names.
class TMJInterfaceWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        delegate = std::make_unique<TMJAppDelegate>(prompts);
    }
    void TearDown() override {
        // An operation may still be running when a test returns early on a failed assertion. The
        // delegate and its documents have to stay until it ends.
        waitUntil([] { return !TMBProgressController::hasOperations(); });
        delegate.reset();
    }
    // Declared before the delegate, which is constructed with it, so it is also destroyed after
    // the delegate.
    ScriptedPrompts prompts;
    std::unique_ptr<TMJAppDelegate> delegate;
};

TEST_F(TMJInterfaceWindowsTest, EachTabOfTheJobWindowIsGrabbed) {
    TMJDocument* document = importThroughController(delegate->documentController(), testDataPath("disc-simple.iso").string());
    ASSERT_TRUE(document);
    TMJJobWindow& window = *delegate->windowForDocument(*document);
    window.resize(1200, 760);
    QStringList tabs;
    for (int at = 0; at < window.tabs()->count(); ++at) tabs.append(window.tabs()->tabText(at));
    EXPECT_EQ(tabs, QStringList({"Files", "Source", "Errors"}));
    EXPECT_GT(window.fileListView()->model()->rowCount(), 3);
    EXPECT_GT(window.sourceListView()->model()->rowCount(), 3);
    for (int at = 0; at < window.tabs()->count(); ++at) {
        window.tabs()->setCurrentIndex(at);
        // The file name comes from the tab's title in lower case: "Files" is saved as
        // job-window-files. Renaming a tab therefore renames its grab too.
        EXPECT_TRUE(saveScreenshot(window, "job-window-" + window.tabs()->tabText(at).toLower().toStdString()));
    }
}

TEST_F(TMJInterfaceWindowsTest, TheMenusOfferEveryOutput) {
    TMJDocument* document = importThroughController(delegate->documentController(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    TMJJobWindow& window = *delegate->windowForDocument(*document);
    // The menus are flattened into one map keyed by the full title, mnemonic "&" and ellipsis
    // included. Items with the same title share an entry, and the one visited last wins.
    std::map<QString, bool> enabled;
    // Each entry of the menu bar must carry a submenu, since menu() is dereferenced without a
    // check.
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions()) enabled[item->text()] = item->isEnabled();
    // at() throws on a missing title, so these lines fail both for an absent item and for a
    // disabled one. The two count() checks further down ask just for presence.
    EXPECT_TRUE(enabled.at("&Export Disc Image…"));
    EXPECT_TRUE(enabled.at("E&xtract Disc Image…"));
    EXPECT_TRUE(enabled.at("&Burn…"));
    EXPECT_TRUE(enabled.at("Erase Rewritable Disc…"));
    EXPECT_TRUE(enabled.at("Write &Summary…"));
    EXPECT_TRUE(enabled.count("tamber Release Notes"));
    EXPECT_TRUE(enabled.count("tamber Documentation"));
}

TEST_F(TMJInterfaceWindowsTest, TheNotesWindowShowsTheHtmlResources) {
    delegate->showReleaseNotes();
    ASSERT_TRUE(delegate->notesWindow());
    EXPECT_EQ(delegate->notesWindow()->windowTitle().toStdString(), "tamber Release Notes");
    EXPECT_TRUE(delegate->notesWindow()->toPlainText().contains("release notes"));
    EXPECT_TRUE(saveScreenshot(*delegate->notesWindow(), "release-notes"));
    delegate->showDocumentation();
    EXPECT_EQ(delegate->notesWindow()->windowTitle().toStdString(), "tamber Documentation");
    EXPECT_TRUE(delegate->notesWindow()->toPlainText().contains("Files tab"));
}

TEST_F(TMJInterfaceWindowsTest, TheAuthoringStudioIsTrimmedAndBounded) {
    // `stored` is the expected answer of the commit. `kept` is compared only for accepted text, so
    // its value in the refused cases has no effect.
    struct Case {
        QString typed;
        bool stored;
        QString kept;
    };
    // The limit is 255 characters, counted after trimming: 2 + 255 + 2 = 259 typed characters are
    // accepted because 255 remain, while 256 without blanks are refused. Text of blanks alone
    // trims to nothing and is refused as well.
    const QString longest(255, 'x');
    const std::vector<Case> cases = {
        {"  Studio North \n", true, "Studio North"},
        {longest, true, longest},
        {"  " + longest + "  ", true, longest},
        {QString(256, 'x'), false, ""},
        {"   ", false, ""},
    };
    TMJPreferencesWindow& window = delegate->preferencesWindow();
    for (const Case& c : cases) {
        window.authoringStudioField()->setText(c.typed);
        EXPECT_EQ(window.commitAuthoringStudio(), c.stored) << c.typed.toStdString();
        if (c.stored) {
            EXPECT_EQ(TMJAppPreferences::authoringStudio(), c.kept);
            // The same value is read by two routes, the preferences and the authoring info, which
            // must agree after a commit.
            EXPECT_EQ(TMJAuthoringInfo::authoringStudioPreference(), c.kept.toStdString());
            EXPECT_TRUE(window.problemText().isEmpty());
        } else {
            EXPECT_FALSE(window.problemText().isEmpty());
        }
    }
    // Taken after the last case, a refused one, so the window is grabbed while it has a problem
    // text.
    EXPECT_TRUE(saveScreenshot(window, "preferences"));
    QString problem;
    // Replaces the text left by the accepted cases, so that 255 times "x" does not stay behind as
    // the preference.
    EXPECT_TRUE(TMJAppPreferences::setAuthoringStudio("Authoring Studio", &problem));
}

TEST_F(TMJInterfaceWindowsTest, TheProgressWindowShowsARowPerOperationUntilItEnds) {
    TMJDocument* document = importThroughController(delegate->documentController(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    TMJProgressWindow& progress = delegate->progressWindow();
    EXPECT_EQ(progress.rowCount(), 0);
    const std::filesystem::path folder = freshTestFolder("interface-progress");
    ASSERT_TRUE(delegate->exportDiscImage(*document, QString::fromStdString((folder / "progress.iso").string())));
    // Checked with no wait in between: the row has to exist as soon as the export call returns,
    // while the operation is still running. Waiting first would let the row disappear.
    EXPECT_EQ(progress.rowCount(), 1);
    EXPECT_TRUE(progress.isVisible());
    saveScreenshot(progress, "progress-window");
    ASSERT_TRUE(waitUntil([] { return !TMBProgressController::hasOperations(); }, 120));
    EXPECT_EQ(progress.rowCount(), 0);
}
// Each toolbar item shows the tab of its tag; the Errors item is enabled only while the job has a
// reportable problem, and a refused Errors item leaves the shown tab's item checked.
TEST_F(TMJInterfaceWindowsTest, TheToolbarItemsShowTheTabsOfTheirTags) {
    TMJDocument* document = importThroughController(delegate->documentController(), testDataPath("disc-simple").string());
    ASSERT_TRUE(document);
    TMJJobWindow& window = *delegate->windowForDocument(*document);
    QStringList items;
    for (QAction* item : window.toolbar()->actions()) items.append(item->text());
    EXPECT_EQ(items, QStringList({"Files", "Source", "Errors"}));

    TMJModel& model = document->mutableModel();
    // Commits a new problem list in one transaction, replacing the former list. The checks follow
    // without a wait, so the window has to update during the commit. An ASSERT in here leaves just
    // the lambda: the failure is recorded, but the test goes on.
    const auto setProblems = [&](TMBValue::Array problems) {
        ASSERT_TRUE(model.beginTransaction());
        model.setPrimitiveValue(TMBValue(problems), "permanentReportableErrors");
        model.endTransactionWithUndoAction("");
    };
    // Starts from an empty list, whatever the import may have reported for this disc.
    setProblems({});
    EXPECT_FALSE(window.toolbarItem("Errors")->isEnabled());
    window.toolbarItem("Source")->trigger();
    EXPECT_EQ(window.tabs()->tabText(window.tabs()->currentIndex()), "Source");
    window.toolbarItem("Errors")->activate(QAction::Trigger);
    EXPECT_EQ(window.tabs()->tabText(window.tabs()->currentIndex()), "Source") << "no problems: the Errors tab stays hidden";
    EXPECT_TRUE(window.toolbarItem("Source")->isChecked());

    struct Case {
        uint32_t type;
        const char* what;
    };
    // Both types have to enable the item. Each round ends on the Files tab, so the second round
    // must really switch to Errors instead of finding it still shown from the first.
    for (const Case& c : {Case{1, "warning"}, Case{2, "error"}}) {
        setProblems({TMBValue(TMJModel::reportableErrorWithType(c.type, "problem"))});
        EXPECT_TRUE(window.toolbarItem("Errors")->isEnabled()) << c.what;
        window.toolbarItem("Errors")->trigger();
        EXPECT_EQ(window.tabs()->tabText(window.tabs()->currentIndex()), "Errors") << c.what;
        EXPECT_TRUE(window.toolbarItem("Errors")->isChecked()) << c.what;
        window.toolbarItem("Files")->trigger();
        EXPECT_EQ(window.tabs()->currentIndex(), 0) << c.what;
    }
    window.showTab("Source");
    EXPECT_TRUE(window.toolbarItem("Source")->isChecked()) << "the item follows a tab shown from the menu";
    EXPECT_TRUE(saveScreenshot(window, "job-window-toolbar"));
}
}  // namespace
