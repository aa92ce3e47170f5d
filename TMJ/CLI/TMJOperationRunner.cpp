/*
 * Drives one group of progress operations to its end on the main run loop. run() keeps a
 * TMJOperationRunner in an inner scope, so the terminal display is in place before the work starts
 * and gone before the outcome is judged. The completion and the loop meet in the shared done flag.
 */
#include "TMJOperationRunner.h"

#include "TMBProgressOperation.h"
#include "TMBRunLoop.h"
#include "TMJTerminalProgressDisplay.h"
#include "TMJTerminationSignals.h"

TMJOperationRunner::TMJOperationRunner() {
    TMBProgressController::setDisplayFactory(TMJTerminalProgressDisplay::factory(TMBMake<TMJTerminalProgressDisplay>()));
}

TMJOperationRunner::~TMJOperationRunner() { TMBProgressController::setDisplayFactory(nullptr); }

bool TMJOperationRunner::runUntilDone(TMBProgressController& group, const bool& done) {
    bool withdrawn = false;
    bool cancelling = false;
    auto finished = [&] {
        // The loop may evaluate this many times; cancelling makes the request go out once.
        if (TMJTerminationSignals::stopRequested() && !cancelling) {
            cancelling = true;
            for (const TMBRef<TMBProgressOperation>& operation : group.progressOperations()) {
                withdrawn = withdrawn || !operation->isStarted();
                operation->setProgressShouldCancel(true);
            }
        }
        return done && !TMBProgress::hasOperations();
    };
    while (!TMBRunLoop::main().runUntil(finished)) {
    }
    return withdrawn;
}

TMJOperationRunner::Outcome TMJOperationRunner::run(const Start& start) {
    bool done = false;
    Outcome outcome;
    bool withdrawn = false;
    {
        TMJOperationRunner runner;
        TMBRef<TMBProgressController> group = start(
            [&](const TMBProgressResult& result) {
                outcome.failure = result.lastError();
                done = true;
            },
            &outcome.failure);
        if (group) withdrawn = runner.runUntilDone(*group, done);
    }
    // Withdrawn work leaves no error, so it counts as stopped; an error other than a cancel
    // outweighs it.
    outcome.stopped = (outcome.failure && outcome.failure->isCancel()) || (withdrawn && !outcome.failure);
    return outcome;
}
