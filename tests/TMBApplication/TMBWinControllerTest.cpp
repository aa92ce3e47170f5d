// The window controller base: a state transaction records the window state before and after a named
// change so that undo restores both; the state-only commit stays out of the subclass's hooks; a
// transaction that cannot begin is presented once. The Qt executor runs posted work, timers and
// runAndWait on the Qt event loop; the application delegate sees modifier keys before the widgets do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <thread>

#include "TMBAppDelegate.h"
#include "TMBApplicationStrings.h"
#include "TMBMainThread.h"
#include "TMBQtExecutor.h"
#include "TMBTransactionRootObject.h"
#include "TMBUndoManager.h"
#include "TMBWinController.h"

namespace {

// Checks the base window controller on a root with a title and a dictionary of window states, then
// the Qt executor and the application delegate. The test controller names the dictionary, counts
// the calls of its hooks, and notes the state it sees when a transaction ends. The fixture commits
// a title before it attaches the undo manager, so undo cannot go back past "before". The executor
// test needs the Qt loop to run on the main thread, while a worker thread waits for it.
class TMBWinTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMBWinTestRoot, TMBTransactionRootObject)
public:
    TMB_PROPERTY(std::string, title, Title)
    TMB_DICTIONARY_PROPERTY(TMBValue, states, States, TMBProperty::transient | TMBProperty::nonOwning)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBWinTestRoot)

class TMBTestWinController : public TMBWinController {
public:
    int ends = 0;
    int undos = 0;
    // Filled from inside the hook, which shows whether the new state is already committed when the
    // subclass hears of the end.
    std::vector<std::string> statesSeenAtEnd;

protected:
    std::string rootObjectKeyPathStates() const override { return "states"; }
    void didEndTransaction() override {
        ++ends;
        statesSeenAtEnd.push_back(stateText());
    }
    void didUndoTransaction() override { ++undos; }

public:
    // Reads the committed states, not those of an open transaction; a missing key gives an empty
    // string.
    std::string stateText() const {
        const TMBValue::Dictionary states = committedStates();
        auto found = states.find(TMBValue("files.selection"));
        return found == states.end() ? std::string() : found->second.stringValue();
    }
};

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "TMBApplicationTests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // Stands outside the block above, so the executor is installed even when another suite has
    // already created the application. The static limits it to one installation, on the thread of
    // the first call.
    static const bool installed = (TMBQtExecutor::installOnCurrentThread(), true);
    (void)installed;
}

class TMBWinControllerTest : public testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        root = TMBTransactionRootObject::createRoot<TMBWinTestRoot>();
        root->setTitle("before");
        ASSERT_TRUE(root->endTransactionWithUndoAction(""));
        root->setUndoManager(&undoManager);
        controller.setRootObject(root);
    }
    void TearDown() override {
        // The controller lets go of the root before the undo manager is detached from it.
        controller.setRootObject(nullptr);
        root->setUndoManager(nullptr);
    }
    // Asks the controller at every call, because the root it shows is replaced by commits, undo
    // and redo.
    TMBWinTestRoot& shown() { return *TMBCast<TMBWinTestRoot>(controller.rootObject()); }

    TMBUndoManager undoManager;
    TMBRef<TMBWinTestRoot> root;
    TMBTestWinController controller;
};

}  // namespace

TEST_F(TMBWinControllerTest, UndoingAStateTransactionRestoresTheModelAndTheWindowState) {
    EXPECT_TRUE(controller.rootObject()->isImmutable());
    // The first state is what undo will show, the one given at the end is what redo will show. The
    // returned root is the mutable one; the controller's own rootObject() is immutable.
    auto* mutableRoot = static_cast<TMBWinTestRoot*>(controller.beginTransactionWithState(TMBValue("row 1"), "files.selection"));
    ASSERT_TRUE(mutableRoot);
    mutableRoot->setTitle("after");
    ASSERT_TRUE(controller.endTransactionWithState(TMBValue("row 7"), "files.selection", "Rename"));
    EXPECT_EQ(controller.ends, 1) << "the state-only commit is not passed on";
    EXPECT_EQ(controller.statesSeenAtEnd, std::vector<std::string>{"row 7"});
    EXPECT_EQ(shown().title(), "after");
    EXPECT_EQ(undoManager.undoActionName(), "Rename");

    undoManager.undo();
    EXPECT_EQ(controller.undos, 1);
    EXPECT_EQ(shown().title(), "before");
    EXPECT_EQ(controller.stateText(), "row 1") << "undo shows what the user looked at before the change";
    undoManager.redo();
    EXPECT_EQ(shown().title(), "after");
    EXPECT_EQ(controller.stateText(), "row 7");
}

TEST_F(TMBWinControllerTest, ATransactionThatCannotBeginIsPresentedOnce) {
    QStringList presented;
    QObject::connect(&controller, &TMBWinController::errorPresented, [&](const QString& text) { presented.append(text); });
    // Opened on the root directly, behind the controller's back, so that both attempts below find
    // a transaction running and fail.
    ASSERT_TRUE(root->beginTransaction());
    EXPECT_EQ(controller.beginTransaction(), nullptr);
    EXPECT_EQ(controller.beginTransactionWithState(TMBValue("x"), "files.selection"), nullptr);
    root->cancelTransaction();
    // Two failed attempts, two messages: the variant with a state must not report the same failure
    // twice.
    ASSERT_EQ(presented.size(), 2);
    EXPECT_EQ(presented.front().toStdString(), TMBApplicationStrings::table().text(TMBApplicationMessage::transactionFailed));
    EXPECT_EQ(controller.ends, 0);
}

TEST(TMBQtExecutor, PostedWorkTimersAndRunAndWaitRunOnTheQtLoop) {
    ensureApplication();
    int posted = 0;
    TMBMainThread::post([&] { ++posted; });
    int fired = 0;
    // A repeating timer that ends itself on its third firing, from within its own callback.
    TMBTimerRef timer = TMBMainThread::scheduleTimer(0.01, true, [&](TMBTimer& self) {
        if (++fired == 3) self.invalidate();
    });
    std::atomic<bool> ranOnMain{false};
    // The worker blocks until the main thread's loop has run its closure. The loop below must
    // therefore spin before join(): joining first would leave both threads waiting for each other.
    std::thread worker([&] { TMBMainThread::runAndWait([&] { ranOnMain = TMBMainThread::isMainThread(); }); });
    QElapsedTimer clock;
    clock.start();
    while ((fired < 3 || !ranOnMain) && clock.elapsed() < 5000) QTest::qWait(5);
    worker.join();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(ranOnMain);
    // Gives a timer that had not stopped the time for a fourth firing.
    QTest::qWait(50);
    EXPECT_EQ(fired, 3) << "an invalidated timer stops";
}

TEST(TMBAppDelegate, ModifierKeysAreSeenBeforeTheKeyReachesItsWidget) {
    ensureApplication();
    TMBAppDelegate delegate;
    QLineEdit field;
    field.show();
    bool shiftSeenFirst = false;
    // A filter on the field runs before the field handles the key, so it records what the delegate
    // knows at that moment. Returning false lets the event pass on.
    struct Probe : QObject {
        TMBAppDelegate* delegate;
        bool* seen;
        bool eventFilter(QObject*, QEvent* event) override {
            // The key is compared in lower case, since shift may turn the reported key into "A".
            if (event->type() == QEvent::KeyPress) *seen = delegate->isShiftDown() && QChar(delegate->keyDown()).toLower() == 'a';
            return false;
        }
    } probe;
    probe.delegate = &delegate;
    probe.seen = &shiftSeenFirst;
    field.installEventFilter(&probe);
    QTest::keyPress(&field, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(shiftSeenFirst) << "shift " << delegate.isShiftDown() << " key " << delegate.keyDown();
    // Released without a modifier, which has to clear both the key and the shift state.
    QTest::keyRelease(&field, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(delegate.keyDown(), 0);
    EXPECT_FALSE(delegate.isShiftDown());
    EXPECT_TRUE(delegate.shouldTerminate()) << "nothing runs";
}
