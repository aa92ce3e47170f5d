#pragma once
// The time source and main-thread timer the tracer paces itself with: one repeating timer that can be
// re-timed, and work performed at once after the current cycle. Injected, so that the tracer never
// reads wall-clock time itself (TMJVirtualTracerClock runs as fast as the machine allows).
#include <functional>

class TMJTracerClock {
public:
    virtual ~TMJTracerClock() = default;
    // Seconds since an arbitrary start.
    virtual double now() const = 0;
    // Replaces the repeating timer: the action runs every `period` seconds from now on.
    virtual void scheduleRepeating(double period, std::function<void()> action) = 0;
    // No repeating timer any more.
    virtual void invalidate() = 0;
    // Runs the action after zero delay, before the timer fires again.
    virtual void performSoon(std::function<void()> action) = 0;
};
