#include "TMJExtractCommand.h"

#include <CLI/CLI.hpp>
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

CLI::App& TMJExtractCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("extract", "write a UDF 2.50 disc image (.iso) of a BDMV source");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself or a disc image")->required();
    command.add_option("-o,--output", imagePath_, "the image file to write; an existing one is replaced once the new one is complete")
        ->type_name("IMAGE.iso")
        ->required();
    return command;
}

int TMJExtractCommand::run() {
    InterruptGuard interruptGuard;
    TMBProgressController::setDisplayFactory(TMJTerminalProgressDisplay::factory(TMBMake<TMJTerminalProgressDisplay>()));
    bool done = false;
    TMBErrorRef failure;
    TMBRef<TMBProgressController> group = TMJDiscImageExtraction::startExtraction(
        sourcePath_, imagePath_,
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
        err_ << "tamber: extract: cancelled; \"" << imagePath_ << "\" was not written\n";
        return 130;
    }
    if (failure) {
        err_ << "tamber: extract: " << failure->localizedDescription() << "\n";
        return 1;
    }
    out_ << "Wrote " << imagePath_ << "\n";
    return 0;
}
