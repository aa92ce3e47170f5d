#pragma once
// Runs the progress operations a command started to their end on the main run loop: a progress line on
// a terminal while they run, and a signal that ends the process (noted by TMJTerminationSignals, which
// the command line installs around every command that writes) asks them to cancel.
#include <functional>

#include "TMBProgress.h"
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

    // What a command's operation group came to: its last error (the start error when it did not start)
    // and whether it was stopped — cancelled, or withdrawn by a signal before it started.
    struct Outcome {
        TMBErrorRef failure;
        bool stopped = false;
    };
    using Start = std::function<TMBRef<TMBProgressController>(TMBProgress::Completion, TMBErrorRef*)>;
    // Starts the group with a completion that records its result and runs it to its end.
    static Outcome run(const Start& start);
};
