/*
 * Runs shell commands for tests, collecting their standard output and status; the tool check uses
 * the same runner and looks only at the status.
 */
#include "TestCommands.h"

#include <cstdio>

std::string runCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // This is a wait status, not the plain exit code; zero still means success.
    status = ::pclose(pipe);
    return output;
}

bool hasTool(const std::string& tool) {
    int status;
    runCommand("command -v " + tool + " >/dev/null 2>&1", status);
    return status == 0;
}
