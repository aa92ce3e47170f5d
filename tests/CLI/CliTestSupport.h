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
