/*
 * Steps simulated time one action at a time, zero-delay work first in queue order; a timer firing
 * alone moves the time.
 */
#include "TMJVirtualTracerClock.h"

void TMJVirtualTracerClock::scheduleRepeating(double period, std::function<void()> action) {
    period_ = period;
    timerStart_ = now_;
    firings_ = 0;
    timerAction_ = std::move(action);
}

void TMJVirtualTracerClock::invalidate() { timerAction_ = nullptr; }

void TMJVirtualTracerClock::performSoon(std::function<void()> action) { soon_.push_back(std::move(action)); }

bool TMJVirtualTracerClock::runOnce() {
    if (!soon_.empty()) {
        std::function<void()> action = std::move(soon_.front());
        soon_.pop_front();
        action();
        return true;
    }
    if (!timerAction_) return false;
    // Read before the count rises: start 0 and period 0.5 give 0.5, then 1.0.
    now_ = nextFireTime();
    ++firings_;
    // A copy, since the action may replace or clear timerAction_ while it runs.
    std::function<void()> action = timerAction_;
    action();
    return true;
}

bool TMJVirtualTracerClock::runUntil(double time) {
    while (true) {
        if (soon_.empty() && (!timerAction_ || nextFireTime() > time)) return !soon_.empty() || timerAction_ != nullptr;
        if (!runOnce()) return false;
    }
}
