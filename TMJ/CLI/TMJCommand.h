#pragma once
// One subcommand of `tamber`: declares its name, description and option set on the command-line
// parser, which parses the values into the command's members, and runs with them.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "TMBError.h"

namespace CLI {
class App;
class Validator;
}

class TMJCommand {
public:
    TMJCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    virtual ~TMJCommand() = default;
    TMJCommand(const TMJCommand&) = delete;
    TMJCommand& operator=(const TMJCommand&) = delete;

    // Adds the command and its options to `tamber`'s parser and answers the command's own parser.
    virtual CLI::App& declare(CLI::App& tamber) = 0;
    // Runs with the parsed values. Exit status 0 done, 1 a reported error (one line on the error stream).
    virtual int run() = 0;
    // Whether the command writes an output: the command line then turns the signals that end the
    // process into a cancellation while it runs, and its exit status into 128 + the signal's number.
    virtual bool writesOutput() const { return false; }

    // The whole text as an unsigned decimal number; none for anything else.
    static std::optional<uint32_t> decimalNumber(const std::string& text);
    // The count with the noun, plural unless it is one: "1 page", "3 pages", "0 menu epochs".
    static std::string counted(std::size_t count, const std::string& noun);

protected:
    // The checks of option values. A failed check's message reads on from the option's name:
    // "--page takes a page id 0 to 254, not \"300\"".
    // A decimal number from 0 to `maximum`; `what` says what the option takes ("a page id 0 to 254").
    static CLI::Validator numberUpTo(uint32_t maximum, const std::string& what);
    // One of the names, spelled as given.
    static CLI::Validator oneOf(const std::vector<std::string>& names);
    // Reports that a signal stopped the command before the output was written and answers the exit
    // status: "tamber: extract: cancelled by SIGTERM; "x.iso" was not written", 143.
    int reportStopped(const std::string& commandName, const std::string& outputPath) const;
    // Writes a job's problems on the error stream, one indented line each: "  Error: NAME: text".
    void listProblems(const std::vector<TMBErrorRef>& problems) const;

    std::ostream& out_;
    std::ostream& err_;
};
