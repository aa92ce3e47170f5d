#pragma once
// The main thread of the process: which thread it is, and forwarding work to it (run and wait,
// post, timers) through the installed executor.
#include <functional>

#include "TMBExecutor.h"

class TMBMainThread {
public:
    static bool isMainThread();
    // Makes the calling thread the main thread and the executor its task and timer service.
    static void install(TMBExecutor* executor);
    static TMBExecutor& executor();

    // Runs the task on the main thread and waits for it; an exception thrown there is rethrown here.
    static void runAndWait(const std::function<void()>& task);
    static void post(std::function<void()> task);
    static TMBTimerRef scheduleTimer(double interval, bool repeats, std::function<void(TMBTimer&)> action);
};
