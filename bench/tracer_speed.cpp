// The tracer's speed: 100,000 commands with tracing disabled (a counting loop on a virtual clock, so
// only the machine's speed counts; goal under 1 s), the commands a 10 s virtual run at rate 9 executes
// (goal 5,120 ± 1), and `tamber trace --fast` of every fixture disc (goal well under a second each).
//   tracer_speed
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "TMDCommandSet.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"
#include "TMDMovieObjectFile.h"
#include "TMDTitle.h"
#include "TMJCommandLine.h"
#include "TMJModel.h"
#include "TMJTracer.h"
#include "TMJVirtualTracerClock.h"

namespace {

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// disc-simple whose First Play movie object counts in GPR 0 forever.
struct LoopDisc {
    // The tracers get a plain pointer to this model's source volume, so the disc must outlive
    // them. In main it does.
    TMBRef<TMJModel> model;
    TMBRef<TMDContent> content;

    LoopDisc() {
        TMBErrorRef error;
        model = TMJModel::modelWithDiscPath(std::string(TAMBER_TEST_DATA) + "/disc-simple", nullptr, &error);
        TMBValue::Bytes digest;
        content = TMJModel::contentWithSourceVolume(*model->sourceVolume(), nullptr, &digest, &error, model.get());
        std::string warning;
        const TMBRef<TMDMovieObject> firstPlay = content->movieObjectFile()->objectInMovieObjectsAtIndex(2);
        // Two commands: add the immediate 1 to GPR 0, then go back to command 0. Every pass
        // executes both, so 100000 commands are 50000 increments.
        firstPlay->commandSet()->setCommands({TMDCommand::commandAddWithOperand1(0, 1, TMDOperandImmediate, &warning),
                                              TMDCommand::commandGoTo(0, true, &warning)});
        model->endTransactionWithUndoAction("");
    }
};

void commandsWithTracingDisabled(const LoopDisc& disc) {
    TMJVirtualTracerClock clock;
    TMJTracer tracer(disc.content, disc.model->sourceVolume().get(), clock);
    tracer.executeCycling(true);
    tracer.executeCommands(true);
    const auto start = std::chrono::steady_clock::now();
    // The work happens in the condition. The loop also stops if the clock has nothing left to run,
    // so the count printed below shows whether 100000 was really reached.
    while (tracer.executedCommandCount() < 100000 && clock.runOnce()) {
    }
    std::printf("100000 commands, tracing disabled: %llu executed in %.3f s (%.1f virtual s)\n",
                static_cast<unsigned long long>(tracer.executedCommandCount()), seconds(start), clock.now());
}

void virtualRunAtRate9(const LoopDisc& disc) {
    // A clock and tracer of its own, so the command count starts afresh although the disc is
    // shared with the other measurement.
    TMJVirtualTracerClock clock;
    TMJTracer tracer(disc.content, disc.model->sourceVolume().get(), clock);
    tracer.enableTracing(true);
    tracer.setCommandExecutionRate(9);
    tracer.executeCycling(true);
    tracer.executeCommands(true);
    const auto start = std::chrono::steady_clock::now();
    // Ten seconds of virtual time. The seconds printed are real time and say how long the
    // simulation took; the goal of 5120 commands means 512 per virtual second, or 256 passes of
    // the loop.
    clock.runUntil(10.0);
    std::printf("10 s virtual run at rate 9: %llu commands in %.3f s\n", static_cast<unsigned long long>(tracer.executedCommandCount()),
                seconds(start));
}

void traceFixtures() {
    for (const char* disc : {"disc-simple", "disc-simple.iso", "disc-multi", "edge-blankpl"}) {
        std::ostringstream out, err;
        const auto start = std::chrono::steady_clock::now();
        // Runs the command line inside this process and collects its output in memory, so no
        // terminal output is timed.
        const int status = TMJCommandLine(out, err).run({"trace", std::string(TAMBER_TEST_DATA) + "/" + disc, "--fast"});
        const std::string text = out.str();
        // Each output line is taken as one event. The clock is read after this count, so counting
        // is included in the time.
        const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        std::printf("tamber trace %s --fast: status %d, %zu events in %.3f s\n", disc, status, lines, seconds(start));
    }
}

}  // namespace

int main() {
    const LoopDisc disc;
    commandsWithTracingDisabled(disc);
    virtualRunAtRate9(disc);
    // A failing trace shows only in its printed status; the program still returns 0.
    traceFixtures();
    return 0;
}
