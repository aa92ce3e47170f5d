#pragma once
// Runs the progress operations a command started to their end on the main run loop: a progress line on
// a terminal while they run, and an interrupt (SIGINT, SIGTERM) asks them to cancel.
#include <csignal>

#include "TMBProgressController.h"

class TMJOperationRunner {
public:
    // Exit status of a command whose work was interrupted.
    static constexpr int interruptedStatus = 130;

    // Installs the terminal display and turns interrupts into a cancellation while it lives.
    TMJOperationRunner();
    ~TMJOperationRunner();
    TMJOperationRunner(const TMJOperationRunner&) = delete;
    TMJOperationRunner& operator=(const TMJOperationRunner&) = delete;

    // Runs the main loop until `done` is set (by the group's completion) and no operation is left.
    // Answers whether an interrupt withdrew work before it started (such work ends without an error).
    bool runUntilDone(TMBProgressController& group, const bool& done);

private:
    struct sigaction oldInterrupt_ {};
    struct sigaction oldTerminate_ {};
};
