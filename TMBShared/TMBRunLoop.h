#pragma once
// Plain run loop of the main thread for the CLI and the tests: posted tasks in order, then due timers.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "TMBExecutor.h"

class TMBRunLoop : public TMBExecutor {
public:
    static TMBRunLoop& main();

    void post(std::function<void()> task) override;
    void schedule(const TMBTimerRef& timer) override;

    // Runs tasks and timers until the predicate holds (checked after each event) or the timeout passes;
    // answers the predicate's last value. Timers invalidated by then are gone, with what their actions
    // hold (a finished operation's context must not outlive the loop's last run).
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 3600);
    // Runs every task that is ready and every timer that is due, without waiting.
    void runPending();

private:
    struct ScheduledTimer {
        TMBTimerRef timer;
        TMBTimer::Clock::time_point due;
    };
    bool runOne(std::unique_lock<std::mutex>& lock, TMBTimer::Clock::time_point until);
    // Removes the invalidated timers and lets them go outside the lock (their actions may post or
    // schedule while they are destroyed).
    void dropInvalidTimers(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<ScheduledTimer> timers_;
};
