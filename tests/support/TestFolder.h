#pragma once
// A work folder of its own for the running test.
#include <filesystem>
#include <string>

// PREFIX-PID-TESTNAME in the temporary folder, emptied and created anew.
std::filesystem::path freshTestFolder(const std::string& prefix);
