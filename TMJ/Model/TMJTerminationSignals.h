#pragma once
// The signals that end the process (interrupt, terminate, hang-up, quit, file size limit, broken pipe)
// turned into a request to stop while a command writes an output: the writer then removes its temporary
// file and leaves the old output as it was, and the command exits with 128 + the signal's number.
// A signal that was ignored when the program started stays ignored.
#include <csignal>
#include <string>

class TMJTerminationSignals {
public:
    // Notes the signals from now on until the guard is dropped; no signal has been received yet.
    TMJTerminationSignals();
    ~TMJTerminationSignals();
    TMJTerminationSignals(const TMJTerminationSignals&) = delete;
    TMJTerminationSignals& operator=(const TMJTerminationSignals&) = delete;

    // The signal that asked the process to end while the guard lives, or 0 (always 0 without a guard).
    static int received();
    // Whether work should stop: a signal was received.
    static bool stopRequested() { return received() != 0; }
    // The exit status of a command ended by the signal: 128 + its number (130 for SIGINT).
    static int exitStatus(int signal) { return 128 + signal; }
    // "SIGTERM".
    static std::string signalName(int signal);

private:
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE};
    struct sigaction previous_[std::size(signals)] {};
};
