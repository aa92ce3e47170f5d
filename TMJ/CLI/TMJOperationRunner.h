#pragma once
// Runs the progress operations a command started to their end on the main run loop: a progress line on
// a terminal while they run, and a signal that ends the process (noted by TMJTerminationSignals, which
// the command line installs around every command that writes) asks them to cancel.
#include "TMBProgressController.h"

class TMJOperationRunner {
public:
    // Installs the terminal display while it lives.
    TMJOperationRunner();
    ~TMJOperationRunner();
    TMJOperationRunner(const TMJOperationRunner&) = delete;
    TMJOperationRunner& operator=(const TMJOperationRunner&) = delete;

    // Runs the main loop until `done` is set (by the group's completion) and no operation is left.
    // Answers whether a signal withdrew work before it started (such work ends without an error).
    bool runUntilDone(TMBProgressController& group, const bool& done);
};
