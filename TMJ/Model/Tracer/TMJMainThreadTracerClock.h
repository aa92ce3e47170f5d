#pragma once
// The clock of a job's tracer: steady time and the main thread's repeating timer and task queue (the
// installed executor: the plain run loop of the CLI and tests, or the desktop program's event loop).
#include <memory>

#include "TMBTimer.h"
#include "TMJTracerClock.h"

class TMJMainThreadTracerClock : public TMJTracerClock {
public:
    TMJMainThreadTracerClock();
    ~TMJMainThreadTracerClock() override;
    double now() const override;
    void scheduleRepeating(double period, std::function<void()> action) override;
    void invalidate() override;
    // Posted to the main thread: it runs before due timers; not at all once the clock is gone.
    void performSoon(std::function<void()> action) override;

private:
    TMBTimer::Clock::time_point start_;
    TMBTimerRef timer_;
    std::shared_ptr<bool> alive_;
};
