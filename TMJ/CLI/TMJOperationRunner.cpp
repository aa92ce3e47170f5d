#include "TMJOperationRunner.h"

#include "TMBProgressOperation.h"
#include "TMBRunLoop.h"
#include "TMJTerminalProgressDisplay.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }
}  // namespace

TMJOperationRunner::TMJOperationRunner() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInterrupt_);
    sigaction(SIGTERM, &action, &oldTerminate_);
    TMBProgressController::setDisplayFactory(TMJTerminalProgressDisplay::factory(TMBMake<TMJTerminalProgressDisplay>()));
}

TMJOperationRunner::~TMJOperationRunner() {
    TMBProgressController::setDisplayFactory(nullptr);
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGTERM, &oldTerminate_, nullptr);
}

bool TMJOperationRunner::runUntilDone(TMBProgressController& group, const bool& done) {
    bool withdrawn = false;
    bool cancelling = false;
    auto finished = [&] {
        if (interrupted && !cancelling) {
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
