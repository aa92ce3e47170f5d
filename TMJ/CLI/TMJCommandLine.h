#pragma once
// The command-line front end: declares every subcommand of `tamber` with its option set on one
// parser, runs the one given, and prints the generated usage texts for `--help`, `COMMAND --help` and
// `help COMMAND`. Exit status 0 on success, 1 on a reported error (also when standard output cannot be
// written), 2 on bad usage (one line naming the option or value, then the usage line), 128 + the
// signal's number when a signal ended a command that writes.
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}
class TMJCommand;

class TMJCommandLine {
public:
    // Questions (`tamber burn` and `erase` without --yes) read their answers from standard input.
    TMJCommandLine(std::ostream& out, std::ostream& err);
    TMJCommandLine(std::ostream& out, std::ostream& err, std::istream& in) : out_(out), err_(err), in_(in) {}
    int run(const std::vector<std::string>& arguments);

private:
    int parseAndRun(const std::vector<std::string>& arguments);
    // Runs the command; one that writes runs with the signals that end the process noted.
    int runCommand(TMJCommand& command);
    // Flushes the output; a write error is one line on the error stream and exit status 1.
    int checkedOutput(int status);
    int badUsage(const CLI::App& scope, const std::string& message);
    int help(const CLI::App& program, const std::string& commandName);

    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;
};
