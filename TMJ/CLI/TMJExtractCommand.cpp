#include "TMJExtractCommand.h"

#include <csignal>
#include <ostream>

#include "TMBProgressOperation.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMJDiscImageExtraction.h"
#include "TMJTerminalProgressDisplay.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) { interrupted = 1; }

// Turns SIGINT and SIGTERM into a cancellation while it lives.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInterrupt_);
        sigaction(SIGTERM, &action, &oldTerminate_);
    }
    ~InterruptGuard() {
        sigaction(SIGINT, &oldInterrupt_, nullptr);
        sigaction(SIGTERM, &oldTerminate_, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction oldInterrupt_ {};
    struct sigaction oldTerminate_ {};
};
}  // namespace

int TMJExtractCommand::badUsage(const std::string& message) {
    err_ << "tamber: extract: " << message << "\n" << usageLine << "\n";
    return 2;
}

int TMJExtractCommand::run(const std::vector<std::string>& arguments) {
    std::string sourcePath, imagePath;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o" || argument == "--output") {
            if (i + 1 == arguments.size()) return badUsage("-o needs the image file to write");
            if (!imagePath.empty()) return badUsage("more than one output given");
            imagePath = arguments[++i];
        } else if (!argument.empty() && argument.front() == '-') {
            return badUsage("unknown option \"" + argument + "\"");
        } else if (sourcePath.empty()) {
            sourcePath = argument;
        } else {
            return badUsage("more than one SOURCE given");
        }
    }
    if (sourcePath.empty()) return badUsage("no SOURCE given");
    if (imagePath.empty()) return badUsage("no output given (-o IMAGE.iso)");

    InterruptGuard interruptGuard;
    TMBProgressController::setDisplayFactory(TMJTerminalProgressDisplay::factory(TMBMake<TMJTerminalProgressDisplay>()));
    bool done = false;
    TMBErrorRef failure;
    TMBRef<TMBProgressController> group = TMJDiscImageExtraction::startExtraction(
        sourcePath, imagePath,
        [&](const TMBProgressResult& result) {
            failure = result.lastError();
            done = true;
        },
        &failure);
    bool withdrawn = false;
    if (group) {
        bool cancelling = false;
        auto finished = [&] {
            if (interrupted && !cancelling) {
                cancelling = true;
                for (const TMBRef<TMBProgressOperation>& operation : group->progressOperations()) {
                    withdrawn = withdrawn || !operation->isStarted();
                    operation->setProgressShouldCancel(true);
                }
            }
            return done && !TMBProgress::hasOperations();
        };
        while (!TMBRunLoop::main().runUntil(finished)) {
        }
    }
    TMBProgressController::setDisplayFactory(nullptr);
    // Work withdrawn before it started ends without an error, and without an image.
    if ((failure && failure->isCancel()) || (withdrawn && !failure)) {
        err_ << "tamber: extract: cancelled; \"" << imagePath << "\" was not written\n";
        return 130;
    }
    if (failure) {
        err_ << "tamber: extract: " << failure->localizedDescription() << "\n";
        return 1;
    }
    out_ << "Wrote " << imagePath << "\n";
    return 0;
}
