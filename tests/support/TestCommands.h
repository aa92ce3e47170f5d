#pragma once
// Shell commands for tests that check tamber's output with programs of the system (udfinfo, 7z,
// ffprobe, ...): run one and capture its standard output, or ask whether a program is installed.
#include <string>

// Runs the command through the shell; its standard output is answered, its exit status stored.
std::string runCommand(const std::string& command, int& status);
// Whether the program is on the PATH.
bool hasTool(const std::string& tool);
