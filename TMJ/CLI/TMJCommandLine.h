#pragma once
// The command-line front end: parses the arguments of `tamber` and runs one subcommand.
// Exit status 0 on success, 1 on a reported error, 2 on bad usage.
#include <iosfwd>
#include <string>
#include <vector>

class TMJCommandLine {
public:
    TMJCommandLine(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    int run(const std::vector<std::string>& arguments);
    static std::string usage();

private:
    int badUsage(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};
