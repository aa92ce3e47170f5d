/*
 * A handler keeps the first signal in one global that the static queries read; the constructor
 * clears it and installs the handler, and the destructor clears it again and restores the previous
 * actions.
 */
#include "TMJTerminationSignals.h"

#include <cstring>

namespace {
volatile std::sig_atomic_t receivedSignal = 0;

void noteSignal(int signal) {
    if (receivedSignal == 0) receivedSignal = signal;
}
}  // namespace

TMJTerminationSignals::TMJTerminationSignals() {
    receivedSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        sigaction(signals[i], nullptr, &previous_[i]);
        // The previous action is read without changing it, so a signal that is ignored is not
        // caught even briefly.
        if (previous_[i].sa_handler != SIG_IGN) sigaction(signals[i], &action, nullptr);
    }
}

TMJTerminationSignals::~TMJTerminationSignals() {
    receivedSignal = 0;
    for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &previous_[i], nullptr);
}

int TMJTerminationSignals::received() { return receivedSignal; }

std::string TMJTerminationSignals::signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : std::to_string(signal);
}
