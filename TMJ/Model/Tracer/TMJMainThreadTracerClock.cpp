/*
 * Counts seconds from its own construction and holds at most one repeating timer, so a new
 * schedule replaces the old one.
 */
#include "TMJMainThreadTracerClock.h"

#include "TMBMainThread.h"

TMJMainThreadTracerClock::TMJMainThreadTracerClock() : start_(TMBTimer::Clock::now()), alive_(std::make_shared<bool>(true)) {}

TMJMainThreadTracerClock::~TMJMainThreadTracerClock() {
    *alive_ = false;
    invalidate();
}

double TMJMainThreadTracerClock::now() const {
    return std::chrono::duration<double>(TMBTimer::Clock::now() - start_).count();
}

void TMJMainThreadTracerClock::scheduleRepeating(double period, std::function<void()> action) {
    invalidate();
    timer_ = TMBMainThread::scheduleTimer(period, true, [action = std::move(action)](TMBTimer&) { action(); });
}

void TMJMainThreadTracerClock::invalidate() {
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
}

void TMJMainThreadTracerClock::performSoon(std::function<void()> action) {
    // The task holds the flag weakly and checks it before the action, so a task still queued when
    // the clock is destroyed does nothing.
    TMBMainThread::post([alive = std::weak_ptr<bool>(alive_), action = std::move(action)] {
        if (const std::shared_ptr<bool> flag = alive.lock(); flag && *flag) action();
    });
}
