#pragma once
// `tamber trace SOURCE|JOB [--keys KEY,...] [--fast] [--max-commands N] [--json]`: runs the disc's
// navigation from First Play in the tracer on a virtual clock, sends the keys whenever the tracer
// waits for the user (time-outs fire only once the keys are used up), and prints every title, playlist, play item, chapter, command, register change,
// menu state, key and error as it happens.
#include <cstdint>
#include <string>
#include <vector>

#include "TMJCommand.h"

class TMJSourceContent;
class TMJTraceEventWriter;
class TMJTracer;
class TMJVirtualTracerClock;

class TMJTraceCommand : public TMJCommand {
public:
    using TMJCommand::TMJCommand;
    static constexpr uint64_t defaultMaximumCommands = 100000;
    CLI::App& declare(CLI::App& tamber) override;
    // Exit status: 0 traced, 1 the source could not be read.
    int run() override;
    // The user operation of a key name; 0 for keys the tracer does not take (numbers and colours).
    static uint32_t userOperationForKey(const std::string& key);
    static const std::vector<std::string>& keyNames();
    // Reads the menu stream of every clip that declares one (a job holds them already).
    static void loadMenus(const TMJSourceContent& source);
    // Runs the tracer from First Play, sending each key when it waits for the user, until the keys
    // are used up and it waits again, or the command limit; the reason ("keys", "idle", "maxCommands").
    static std::string runKeys(TMJTracer& tracer, TMJVirtualTracerClock& clock, TMJTraceEventWriter& writer,
                               const std::vector<std::string>& keys, uint64_t maximumCommands);

private:
    static bool isWaitingForUser(const TMJTracer& tracer);
    static bool isMenuAvailable(const TMJTracer& tracer);
    static bool isMenuTimeoutPending(const TMJTracer& tracer);

    std::string sourcePath_;
    std::vector<std::string> keys_;
    bool fast_ = false;
    uint64_t maximumCommands_ = defaultMaximumCommands;
    bool json_ = false;
};
