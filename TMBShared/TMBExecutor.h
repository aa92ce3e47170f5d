#pragma once
// What the main thread offers to the rest of tamber: queued tasks and timers. The plain run loop
// (TMBRunLoop) serves the CLI and the tests; the desktop program installs a Qt one.
#include <functional>

#include "TMBTimer.h"

class TMBExecutor {
public:
    virtual ~TMBExecutor() = default;
    // Queues a task for the main thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Starts a timer; callable from any thread. The timer fires on the main thread until invalidated.
    virtual void schedule(const TMBTimerRef& timer) = 0;
};
