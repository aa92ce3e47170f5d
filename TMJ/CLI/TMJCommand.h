#pragma once
// One subcommand of `tamber`: declares its name, description and option set on the command-line
// parser, which parses the values into the command's members, and runs with them.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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

    // The whole text as an unsigned decimal number; none for anything else.
    static std::optional<uint32_t> decimalNumber(const std::string& text);

protected:
    // The checks of option values. A failed check's message reads on from the option's name:
    // "--page takes a page id 0 to 254, not \"300\"".
    // A decimal number from 0 to `maximum`; `what` says what the option takes ("a page id 0 to 254").
    static CLI::Validator numberUpTo(uint32_t maximum, const std::string& what);
    // One of the names, spelled as given.
    static CLI::Validator oneOf(const std::vector<std::string>& names);

    std::ostream& out_;
    std::ostream& err_;
};
