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
        EXPECT_EQ(result, 42);
        TMBMainThread::post([&] { workerDone = true; });
    });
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
    TMBRunLoop::main().runUntil([] { return false; }, 0.01);
    EXPECT_EQ(fired, 3);
}
