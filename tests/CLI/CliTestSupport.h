#pragma once
// Runs tamber's command line in the test process and keeps what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "TMJCommandLine.h"

struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun run(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    int status = TMJCommandLine(out, err).run(arguments);
    return {status, out.str(), err.str()};
}

// The same with `input` as standard input (answers to questions).
inline CliRun runWithInput(std::vector<std::string> arguments, const std::string& input) {
    std::ostringstream out, err;
    std::istringstream in(input);
    int status = TMJCommandLine(out, err, in).run(arguments);
    return {status, out.str(), err.str()};
}
