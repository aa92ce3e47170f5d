#pragma once
// A tracer clock whose time moves only when it is run: each run performs the pending zero-delay work,
// or else jumps to the next firing of the repeating timer (due at fixed multiples of its period).
#include <cstdint>
#include <deque>

#include "TMJTracerClock.h"

class TMJVirtualTracerClock : public TMJTracerClock {
public:
    double now() const override { return now_; }
    void scheduleRepeating(double period, std::function<void()> action) override;
    void invalidate() override;
    void performSoon(std::function<void()> action) override;

    // Performs one piece of work (moving the time to the timer's next firing when nothing waits);
    // false when nothing is scheduled.
    bool runOnce();
    // Runs until the time would pass `time`; false when nothing was scheduled any more.
    bool runUntil(double time);

private:
    double nextFireTime() const { return timerStart_ + static_cast<double>(firings_ + 1) * period_; }

    double now_ = 0;
    double period_ = 0;
    double timerStart_ = 0;
    uint64_t firings_ = 0;
    std::function<void()> timerAction_;
    std::deque<std::function<void()>> soon_;
};
