/*
 * Runs progress operations from start to completion against a display that records what it is
 * told. The work writes to a progress object, on a worker or on the main thread. Those values are
 * mirrored in an operation that the display follows, and a completion handler gets the result at
 * the end. Mirroring of background values, foreground work and most endings need the main run
 * loop, so the tests pump it until a condition holds. Gates and flags hold background work in
 * place while states in between are checked. The last test uses the worker queue alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TMBFailure.h"
#include "TMBMainThread.h"
#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBProgressDisplay.h"
#include "TMBProgressOperation.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMBShared.h"
#include "TMBWorkerQueue.h"

namespace {

// Pumps the main loop until the predicate holds and answers false if the time runs out first. With
// a predicate that is always false it is a pause during which late events can still arrive.
bool runUntil(const std::function<bool()>& predicate, double seconds = 10) {
    return TMBRunLoop::main().runUntil(predicate, seconds);
}

// Runs an operation that must raise an internal inconsistency. The raised text starts with class,
// method and line and then "): ", so searching for that mark plus the message ties the match to
// the start of the message.
void expectFailure(const std::function<void()>& operation, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "no failure raised, expected \"" << message << "\"";
    } catch (const TMBInternalInconsistency& failure) {
        EXPECT_NE(std::string(failure.what()).find("): " + message), std::string::npos) << failure.what();
    }
}

// Records what the core tells a display; can deliver a pending Cancel click when asked for input.
class RecordingDisplay : public TMBProgressDisplay {
public:
    void addProgressOperation(TMBProgressOperation& operation) override { events.push_back("add:" + operation.operationName()); }
    void progressOperationDidChange(TMBProgressOperation& operation, const std::string& key) override {
        events.push_back("change:" + key);
        // The name is copied at the moment of the change, because the operation may have another
        // one by the time a test looks.
        if (key == TMBProgressOperation::actionNameKey) actions.push_back(operation.actionName());
    }
    void showProgressError(TMBProgressOperation& operation) override { events.push_back("error:" + operation.operationName()); }
    void removeProgressOperation(TMBProgressOperation& operation) override { events.push_back("remove:" + operation.operationName()); }
    void endProgressDisplay(TMBProgressController&) override { events.push_back("end"); }
    void processCancelInput() override {
        ++inputPasses;
        if (pendingCancel) {
            // The pointer is cleared after use, so one pending click is delivered once however
            // often the work polls.
            pendingCancel->setProgressShouldCancel(true);
            pendingCancel = nullptr;
        }
    }
    bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

    std::vector<std::string> events;
    std::vector<std::string> actions;
    // Not owned: the operation must still exist when the input is processed.
    TMBProgressOperation* pendingCancel = nullptr;
    int inputPasses = 0;
};

// Work that waits on the worker until the test opens the gate.
struct Gate {
    // Atomic because the test thread opens the gate while a worker is reading it.
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    // Keeps the worker in short sleeps until open is set, so a test has to open the gate before it
    // waits for the completion.
    void wait() {
        entered = true;
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// Keeps the latest result and counts the calls, so a completion that comes twice shows up as a
// count of 2.
struct Completions {
    int count = 0;
    bool onMainThread = false;
    TMBErrorRef lastError;
    bool wasCancelled = false;
    TMBValue context;
    TMBProgress::Completion handler() {
        // The handler points back to this object, which must therefore outlive the operation it is
        // given to.
        return [this](const TMBProgressResult& result) {
            ++count;
            onMainThread = TMBMainThread::isMainThread();
            lastError = result.lastError();
            wasCancelled = result.wasCancelled();
            context = result.context();
        };
    }
};

// Puts one recording display and one completion record behind the operations of a test. Running
// operations are registered outside the fixture, so TearDown waits for them to end before these
// members are destroyed.
class TMBProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = TMBMake<RecordingDisplay>();
        // Whatever the owner, the same display is handed out, so events of several controllers
        // land in one list in the order they happened.
        TMBProgressController::setDisplayFactory([this](const TMBProgressOwner&) {
            return std::vector<TMBProgressDisplayRef>{display};
        });
    }
    void TearDown() override {
        // An operation still registered would carry over into the next test and hold a handler
        // that points into this fixture.
        EXPECT_TRUE(runUntil([] { return !TMBProgress::hasOperations(); })) << "operations left behind";
        TMBProgressController::setDisplayFactory(nullptr);
        // A test may have set a queue that is a local variable, and the pointer must not stay
        // behind after it.
        TMBProgressController::setWorkerQueue(nullptr);
    }
    // Starts a group with the fixture's completion record and the context "context". A failed
    // start is reported as a test failure with its error text, but the null controller is still
    // returned to the caller.
    TMBRef<TMBProgressController> start(TMBProgress::Work work, const std::string& name, bool inBackground,
                                        TMBProgressOwner owner = TMBProgressOwner::none()) {
        TMBErrorRef error;
        TMBRef<TMBProgressController> controller = TMBProgressController::startProgressWithOperation(
            std::move(work), name, owner, TMBValue("context"), completions.handler(), inBackground, &error);
        EXPECT_TRUE(controller) << (error ? error->localizedDescription() : "");
        return controller;
    }

    TMBRef<RecordingDisplay> display;
    Completions completions;
    // Their addresses alone matter: they stand for a document and a window when an owner is named.
    int document = 0, window = 0;
};

}  // namespace

TEST_F(TMBProgressTest, BackgroundWorkIsMirroredAndCompletesOnceOnTheMainThread) {
    Gate gate;
    std::atomic<bool> workOnMain{true};
    TMBRef<TMBProgressController> controller = start(
        [&](TMBProgress& progress) {
            workOnMain = TMBMainThread::isMainThread();
            EXPECT_EQ(progress.context().stringValue(), "context");
            progress.setProgressMaximum(10);
            progress.setActionName("Reading BDMV/index.bdmv");
            progress.setProgressCurrent(5);
            gate.wait();
        },
        "Import", true);
    TMBRef<TMBProgressOperation> operation = controller->progressOperations().at(0);
    // The loop has not been pumped yet, so the operation still shows its starting values however
    // far the worker has got.
    EXPECT_EQ(operation->actionName(), "Waiting to start…");
    EXPECT_EQ(operation->progressMaximum(), 1.0);
    EXPECT_TRUE(operation->progressIsCancellable());
    EXPECT_TRUE(operation->isRunningInBackground());
    // 5 is the last value written before the gate, so once it is mirrored the maximum and the
    // action name written earlier must be there too.
    ASSERT_TRUE(runUntil([&] { return operation->progressCurrent() == 5; }));
    EXPECT_EQ(operation->actionName(), "Reading BDMV/index.bdmv");
    EXPECT_EQ(operation->progressMaximum(), 10);
    // The work is still held at the gate, so its group cannot have completed.
    EXPECT_EQ(completions.count, 0);
    gate.open = true;
    ASSERT_TRUE(runUntil([&] { return completions.count > 0; }));
    // Leaves time for a second completion to arrive, which the count below would reveal.
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(completions.count, 1);
    EXPECT_TRUE(completions.onMainThread);
    EXPECT_FALSE(workOnMain);
    EXPECT_FALSE(completions.lastError);
    EXPECT_FALSE(completions.wasCancelled);
    EXPECT_EQ(completions.context.stringValue(), "context");
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isRunningInBackground());
    // Finishing moves the current value from 5 up to the maximum of 10 and clears the action name,
    // though the work did neither.
    EXPECT_EQ(operation->progressCurrent(), 10);
    EXPECT_EQ(operation->actionName(), "");
    EXPECT_FALSE(operation->progressIsCancellable());
    EXPECT_TRUE(display->saw("add:Import"));
    EXPECT_TRUE(display->saw("change:progressCurrent"));
    // The display is told to end after everything else, including the removal of the operation.
    EXPECT_EQ(display->events.back(), "end");
    EXPECT_TRUE(display->saw("remove:Import"));
    EXPECT_EQ(controller->progressResult()->lastError(), nullptr);
}

TEST_F(TMBProgressTest, ValuesWrittenByTheWorkerAreMirroredAsConsistentSnapshots) {
    // The worker keeps rewriting the action name; every name mirrored on the main thread must be one the
    // worker wrote, never a torn string.
    std::atomic<bool> stop{false};
    TMBRef<TMBProgressController> controller = start(
        [&](TMBProgress& progress) {
            progress.setProgressMaximum(1000000);
            for (int i = 0; !stop; ++i) {
                // The number also fixes the count of dots: 70 is followed by 70 % 64 = 6 of them.
                // A string mixed from two writes would break that relation.
                progress.setActionName("Reading file number " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 64), '.'));
                progress.setProgressCurrent(i);
            }
        },
        "Stress", true);
    TMBRef<TMBProgressOperation> operation = controller->progressOperations().at(0);
    int checked = 0;
    runUntil([&] {
        // Skips names the worker did not write, such as the one shown while waiting to start.
        if (operation->actionName().rfind("Reading file number ", 0) == 0) {
            // The prefix is 20 characters long, and stoi stops at the first dot after the number.
            int number = std::stoi(operation->actionName().substr(20));
            EXPECT_EQ(operation->actionName(), "Reading file number " + std::to_string(number) +
                                                   std::string(static_cast<std::size_t>(number % 64), '.'));
            ++checked;
        }
        return checked >= 3;
    });
    // The work loops until this is set, so it must come before the wait for the completion.
    stop = true;
    ASSERT_TRUE(runUntil([&] { return completions.count == 1; }));
    EXPECT_GE(checked, 3);
}

TEST_F(TMBProgressTest, StartingFailsForAnOwnerThatIsBusyOrAmbiguousOrWithoutContext) {
    Gate gate;
    // The closed gate keeps the document busy while the refusals below are tried.
    ASSERT_TRUE(start([&](TMBProgress&) { gate.wait(); }, "Export", true, TMBProgressOwner::forDocument(&document)));
    EXPECT_TRUE(TMBProgress::hasOperationsForDocument(&document));
    EXPECT_FALSE(TMBProgress::hasOperationsForWindow(&window));
    // The first case depends on the running export. The second names a document and a window at
    // once, and the third passes an empty value as the context.
    struct Case {
        const char* name;
        TMBProgressOwner owner;
        TMBValue context;
    } cases[] = {
        {"busy document", TMBProgressOwner::forDocument(&document), TMBValue("c")},
        {"document and window", TMBProgressOwner{&window, &window}, TMBValue("c")},
        {"no context", TMBProgressOwner::forWindow(&window), TMBValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMBErrorRef error;
        bool ran = false;
        EXPECT_FALSE(TMBProgress::startBackgroundOperation([&](TMBProgress&) { ran = true; }, "Burn", c.owner, c.context, nullptr, &error));
        ASSERT_TRUE(error);
        // The three refusals share one description, so the text does not tell them apart.
        EXPECT_EQ(error->localizedDescription(), "Could not start the operation \"Burn\".");
        EXPECT_EQ(error->code(), TMBError::applicationCode);
        EXPECT_FALSE(ran);
    }
    gate.open = true;
    // The owner is busy until its operation has left the register, so the loop is pumped until
    // then and not just until the gate opens. After that the same document can start again.
    ASSERT_TRUE(runUntil([&] { return !TMBProgress::hasOperationsForDocument(&document); }));
    TMBErrorRef error;
    EXPECT_TRUE(TMBProgress::startBackgroundOperation([](TMBProgress&) {}, "Export", TMBProgressOwner::forDocument(&document),
                                                      TMBValue(1), nullptr, &error));
}

TEST_F(TMBProgressTest, CancellingWorkStillWaitingForAWorkerCompletesTheGroupWithoutError) {
    // One worker, taken up by the blocker, so the operation started below has to wait in the
    // queue.
    TMBWorkerQueue busyQueue(1);
    Gate blocker;
    busyQueue.enqueue([&] { blocker.wait(); });
    TMBProgressController::setWorkerQueue(&busyQueue);
    bool ran = false;
    TMBRef<TMBProgressController> controller = start([&](TMBProgress&) { ran = true; }, "Extract", true);
    TMBRef<TMBProgressOperation> operation = controller->progressOperations().at(0);
    // Counts as started once it has been handed to the queue, although its work has not begun.
    ASSERT_TRUE(operation->isStarted());
    operation->setProgressShouldCancel(true);
    ASSERT_TRUE(runUntil([&] { return completions.count == 1; }));
    EXPECT_FALSE(completions.lastError);
    // The work never ran and so reported nothing: the result holds neither an error nor a
    // cancellation, unlike work that is cancelled while it runs.
    EXPECT_FALSE(completions.wasCancelled);
    blocker.open = true;
    // Taken away while busyQueue still exists, so no controller is left with a pointer to a
    // destroyed queue.
    TMBProgressController::setWorkerQueue(nullptr);
    // The worker is free again, and this pause gives it time to run the withdrawn job if it were
    // still queued.
    runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(ran);
}

TEST_F(TMBProgressTest, CancellingAQueuedForegroundOperationRemovesItAtOnce) {
    bool firstRan = false, secondRan = false;
    TMBRef<TMBProgressController> first = start([&](TMBProgress&) { firstRan = true; }, "First", false);
    // A record of its own keeps the second group's completion apart from the first one's.
    Completions secondCompletions;
    TMBErrorRef error;
    TMBRef<TMBProgressController> second = TMBProgressController::startProgressWithOperation(
        [&](TMBProgress&) { secondRan = true; }, "Second", TMBProgressOwner::none(), TMBValue(2), secondCompletions.handler(), false,
        &error);
    ASSERT_TRUE(second);
    TMBRef<TMBProgressOperation> waiting = second->progressOperations().at(0);
    // Foreground groups take turns, and the first has not run because the loop has not been pumped
    // yet.
    EXPECT_FALSE(waiting->isStarted());
    waiting->setProgressShouldCancel(true);
    EXPECT_EQ(secondCompletions.count, 1);  // at once, before any pass of the run loop
    EXPECT_FALSE(secondCompletions.lastError);
    EXPECT_TRUE(display->saw("remove:Second"));
    // Removing the waiting group must not disturb the one ahead of it, which still runs to its
    // end.
    ASSERT_TRUE(runUntil([&] { return completions.count == 1; }));
    EXPECT_TRUE(firstRan);
    EXPECT_FALSE(secondRan);
}

TEST_F(TMBProgressTest, CancelButtonDuringBackgroundWorkEndsWithACancellation) {
    TMBRef<TMBProgressController> controller = start(
        [](TMBProgress& progress) {
            while (!progress.progressShouldCancel()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Being asked to cancel does not end the work. It has to notice the request and report
            // the cancel error itself, which the result then presents as a cancellation.
            progress.setProgressError(TMBShared::cancelError());
        },
        "Verify", true);
    TMBRef<TMBProgressOperation> operation = controller->progressOperations().at(0);
    // Gives the worker time to begin, so that the request meets running work and not a job that
    // can simply be withdrawn.
    runUntil([] { return false; }, 0.15);
    operation->setProgressShouldCancel(true);
    EXPECT_TRUE(operation->progressShouldCancel());
    ASSERT_TRUE(runUntil([&] { return completions.count == 1; }));
    EXPECT_TRUE(completions.wasCancelled);
    EXPECT_FALSE(operation->progressError());  // a cancellation is never shown
    EXPECT_FALSE(display->saw("error:Verify"));
}

TEST_F(TMBProgressTest, AnErrorStopsTheGroupAndStaysShownUntilDismissed) {
    Gate gate;
    TMBRef<TMBProgressController> controller = start(
        [&](TMBProgress& progress) {
            gate.wait();
            progress.setProgressError(TMBShared::appError("Cannot read BDMV/STREAM/00001.m2ts"));
        },
        "Read", true);
    std::atomic<bool> otherSawCancel{false};
    // Joins the group that is already running. Its loop has no end of its own and stops when the
    // error of the first operation cancels the rest of the group.
    TMBRef<TMBProgressOperation> other = controller->addProgressOperation(
        [&](TMBProgress& progress) {
            while (!progress.progressIsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            otherSawCancel = true;
        },
        "Other");
    TMBRef<TMBProgressOperation> failing = controller->progressOperations().at(0);
    gate.open = true;
    // Both conditions are needed: the error is shown, and the other operation has noticed the
    // cancel and ended.
    ASSERT_TRUE(runUntil([&] { return display->saw("error:Read") && other->isFinished(); }));
    EXPECT_TRUE(otherSawCancel);
    EXPECT_TRUE(other->progressIsCancelled());
    // Searched for in the recorded names, because finishing clears the action name and the
    // operation no longer shows it.
    EXPECT_NE(std::find(display->actions.begin(), display->actions.end(), "Stopping…"), display->actions.end());
    EXPECT_EQ(failing->progressError()->localizedDescription(), "Cannot read BDMV/STREAM/00001.m2ts");
    // A pause in which the group must not complete: the undismissed error keeps it registered,
    // although none of its work is running.
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(completions.count, 0);
    EXPECT_TRUE(TMBProgress::hasOperations());
    failing->dismissError();
    // Dismissing completes the group within the call, so no pumping is needed before this check.
    EXPECT_EQ(completions.count, 1);
    ASSERT_TRUE(completions.lastError);
    EXPECT_EQ(completions.lastError->localizedDescription(), "Cannot read BDMV/STREAM/00001.m2ts");
    EXPECT_FALSE(completions.wasCancelled);
}

TEST_F(TMBProgressTest, ForegroundGroupsRunOnTheMainThreadStrictlyOneAfterAnother) {
    std::vector<std::string> order;
    // Builds the work for a name. The name is captured by value because the returned lambda runs
    // long after this call has ended, while order is shared by both groups.
    auto work = [&](const std::string& name) {
        return [&order, name](TMBProgress& progress) {
            EXPECT_TRUE(TMBMainThread::isMainThread());
            order.push_back(name + " begins");
            progress.setProgressCurrent(0.5);
            EXPECT_EQ(progress.operation()->progressCurrent(), 0.5);  // shown at once, no timer
            order.push_back(name + " ends");
        };
    };
    ASSERT_TRUE(start(work("A"), "A", false));
    ASSERT_TRUE(start(work("B"), "B", false));
    EXPECT_TRUE(order.empty());  // starting returns before the work runs
    // Both groups report to the same record, so a count of 2 means that both are done.
    ASSERT_TRUE(runUntil([&] { return completions.count == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"A begins", "A ends", "B begins", "B ends"}));
}

TEST_F(TMBProgressTest, ForegroundWorkPollingForCancellationProcessesOnlyTheDisplaysInput) {
    bool postedTaskRan = false;
    // Starts as true so that the test fails if the work never gets as far as storing the real
    // value.
    bool ranDuringWork = true;
    TMBRef<TMBProgressController> controller = start(
        [&](TMBProgress& progress) {
            // Queued in the main loop while the work occupies it. It would run during the work if
            // polling pumped the whole loop.
            TMBMainThread::post([&] { postedTaskRan = true; });
            // Sets up a click that the display delivers the next time it is asked to process
            // input.
            display->pendingCancel = progress.operation();
            EXPECT_FALSE(progress.progressIsCancelled());
            // The display has processed its input by the time this answers, so the click already
            // counts. It asks the work to cancel but does not mark the operation as cancelled.
            EXPECT_TRUE(progress.progressShouldCancel());
            // Copied now, because the posted task does run later, once the work has returned to
            // the loop.
            ranDuringWork = postedTaskRan;
            progress.setProgressError(TMBShared::cancelError());
        },
        "Scan", false);
    ASSERT_TRUE(runUntil([&] { return completions.count == 1; }));
    EXPECT_FALSE(ranDuringWork);
    EXPECT_GE(display->inputPasses, 1);
    EXPECT_TRUE(completions.wasCancelled);
    // The task writes to a local variable by reference, so it should run before the test returns.
    runUntil([&] { return postedTaskRan; });
}

TEST_F(TMBProgressTest, StoppingAnOwnersRunningWorkMarksItCancelled) {
    std::atomic<bool> running{false};
    std::string actionSeenByWork;
    TMBRef<TMBProgressController> controller = start(
        [&](TMBProgress& progress) {
            // Tells the test that the work has begun, so that stopping meets a running operation.
            running = true;
            while (!progress.progressIsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            actionSeenByWork = progress.actionName();
            progress.setProgressError(TMBShared::cancelError());
        },
        "Export", true, TMBProgressOwner::forWindow(&window));
    TMBRef<TMBProgressOperation> operation = controller->progressOperations().at(0);
    ASSERT_TRUE(runUntil([&] { return running.load(); }));
    // An operation can be removed only after it has finished, and trying it earlier raises.
    expectFailure([&] { operation->removeOperation(); }, "Cannot remove unfinished progress operation");
    TMBProgress::stopOperationsForWindow(&window);
    // Stopping changes the operation within the call: the cancel mark, the name and the disabled
    // cancel button are there before the loop is pumped.
    EXPECT_TRUE(operation->progressIsCancelled());
    EXPECT_EQ(operation->actionName(), "Stopping…");
    EXPECT_FALSE(operation->progressIsCancellable());
    ASSERT_TRUE(runUntil([&] { return completions.count == 1; }));
    // The new name also travels the other way, from the main thread to the progress object that
    // the worker reads.
    EXPECT_EQ(actionSeenByWork, "Stopping…");
    EXPECT_TRUE(completions.wasCancelled);
    TMBProgress::stopOperationsForDocument(&document);  // nothing running for it: nothing happens
}

TEST_F(TMBProgressTest, MisuseIsAProgrammingError) {
    // An owner with neither document nor window is fine for starting work but not for stopping it,
    // as it would not say whose work is meant.
    expectFailure([] { TMBProgressController::stopOperationsForOwner(TMBProgressOwner::none()); },
                  "Must specify document or window for progress operation status");
    int a = 0, b = 0;
    expectFailure([&] { TMBProgressController::stopOperationsForOwner(TMBProgressOwner{&a, &b}); },
                  "Cannot specify both document and window for progress operation status");
    // A null window amounts to no owner and ends in the same failure.
    expectFailure([] { TMBProgress::stopOperationsForWindow(nullptr); }, "Must specify document or window for progress operation status");
    std::string message;
    // An exception that left the thread function would end the program, so it is caught inside and
    // its text is kept for the check after join.
    std::thread worker([&] {
        try {
            TMBProgress::hasOperations();
        } catch (const TMBInternalInconsistency& failure) {
            message = failure.what();
        }
    });
    worker.join();
    EXPECT_NE(message.find("Progress operations must be handled on the main thread"), std::string::npos) << message;
}

TEST(TMBWorkerQueue, RunsJobsConcurrentlyAndWithdrawsOnlyWaitingOnes) {
    {
        TMBWorkerQueue queue;  // no limit: three blocking jobs all run at once
        std::atomic<int> running{0};
        std::atomic<bool> release{false};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(queue.enqueue([&] {
                ++running;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }));
        // Waits up to 5000 sleeps of a millisecond, about five seconds, so a queue that ran fewer
        // jobs at once fails the test and does not hang it.
        for (int i = 0; i < 5000 && running < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(running, 3);
        // The three jobs loop until this is set.
        release = true;
    }
    TMBWorkerQueue single(1);
    std::atomic<bool> release{false}, started{false};
    auto first = single.enqueue([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::atomic<bool> secondRan{false};
    auto second = single.enqueue([&] { secondRan = true; });
    ASSERT_TRUE(first && second);
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The job is known to be running, and withdrawing works only for jobs that still wait.
    EXPECT_FALSE(single.withdraw(*first));
    EXPECT_TRUE(single.withdraw(*second));
    // The first withdrawal took the job out of the queue, so there is nothing left to withdraw.
    EXPECT_FALSE(single.withdraw(*second));
    release = true;
    // A third job shows that the single worker carries on after the withdrawal. secondRan is
    // checked once that job has run, when the worker has had its chance to reach the second.
    std::atomic<bool> thirdRan{false};
    single.enqueue([&] { thirdRan = true; });
    for (int i = 0; i < 5000 && !thirdRan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(thirdRan);
    EXPECT_FALSE(secondRan);
}
