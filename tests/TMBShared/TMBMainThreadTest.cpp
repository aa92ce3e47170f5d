/*
 * Checks how work and exceptions pass between a worker and the main thread, and how timers end.
 * The tests themselves run on the main thread, so what is handed to it runs when they pump the
 * loop with runUntil. The worker tests pump until a posted task sets a flag, and join the thread
 * after that.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "TMBMainThread.h"
#include "TMBRunLoop.h"

TEST(TMBMainThread, WorkerCallRunsOnTheMainThreadAndWaitsForItsResult) {
    ASSERT_TRUE(TMBMainThread::isMainThread());
    int result = 0;
    bool ranOnMain = false, workerDone = false;
    std::thread worker([&] {
        TMBMainThread::runAndWait([&] {
            ranOnMain = TMBMainThread::isMainThread();
            result = 42;
        });
        // runAndWait has returned, so the main thread has finished writing result and the worker
        // can read it without a lock.
        EXPECT_EQ(result, 42);
        TMBMainThread::post([&] { workerDone = true; });
    });
    // Pumping must come before join: a main thread blocked in join could not run the call the
    // worker is waiting for.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return workerDone; }, 10));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(TMBMainThread, ExceptionOnTheMainThreadReachesTheWaitingWorker) {
    bool caught = false, done = false;
    std::thread worker([&] {
        try {
            TMBMainThread::runAndWait([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        // Posted after the catch block, so caught is settled by the time done is set.
        TMBMainThread::post([&] { done = true; });
    });
    TMBRunLoop::main().runUntil([&] { return done; }, 10);
    worker.join();
    EXPECT_TRUE(caught);
}

TEST(TMBMainThread, RepeatingTimerFiresUntilInvalidated) {
    int fired = 0;
    TMBTimerRef timer = TMBMainThread::scheduleTimer(0.001, true, [&](TMBTimer& t) {
        if (++fired == 3) t.invalidate();
    });
    TMBRunLoop::main().runUntil([&] { return !timer->isValid(); }, 10);
    // Ten more periods of the timer pass here, so one that was still alive would push fired beyond
    // 3.
    TMBRunLoop::main().runUntil([] { return false; }, 0.01);
    EXPECT_EQ(fired, 3);
}

// A timer invalidated by its own action is gone once runUntil answers, and so is everything its action
// holds: nothing of a finished operation lingers in the loop until the program ends.
TEST(TMBMainThread, AnInvalidatedTimerIsReleasedWhenRunUntilAnswers) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    bool fired = false;
    // Moving held into the action leaves the test with just the weak pointer, which expires when
    // the action is destroyed.
    TMBMainThread::scheduleTimer(0.001, true, [held = std::move(held), &fired](TMBTimer& t) {
        fired = true;
        t.invalidate();
    });
    ASSERT_TRUE(TMBRunLoop::main().runUntil([&] { return fired; }, 10));
    EXPECT_TRUE(watch.expired());
}
