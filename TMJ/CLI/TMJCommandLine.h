#pragma once
// The command-line front end: declares every subcommand of `tamber` with its option set on one
// parser, runs the one given, and prints the generated usage texts for `--help`, `COMMAND --help` and
// `help COMMAND`. Exit status 0 on success, 1 on a reported error, 2 on bad usage (one line naming
// the option or value, then the usage line).
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class TMJCommandLine {
public:
    TMJCommandLine(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    int run(const std::vector<std::string>& arguments);

private:
    int badUsage(const CLI::App& scope, const std::string& message);
    int help(const CLI::App& program, const std::string& commandName);

    std::ostream& out_;
    std::ostream& err_;
};
