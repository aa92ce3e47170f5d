#pragma once
// The usage texts of `tamber`, generated from the option sets its commands declare: the usage line
// of a command, the help of a command (its arguments and options, each with its description) and the
// help of `tamber` itself (every command with its usage and description).
#include <CLI/CLI.hpp>
#include <string>

class TMJUsageFormatter : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;

    // "usage: tamber info SOURCE [--json]", or the usage line of `tamber` itself.
    static std::string usageLine(const CLI::App& app);
    // The name usage gives an option: "SOURCE", "--clip", "-o" (the short name where there is one).
    static std::string optionName(const CLI::Option& option);
    // The arguments of an option as usage lists them: "SOURCE", "--clip N", "-o FILE.png", "--json".
    static std::string optionUsage(const CLI::Option& option);

    // The help of a command: usage line, description, arguments and options.
    static std::string commandHelp(const CLI::App& command);
    // The help of the program: usage line, description, every command, the program's options.
    static std::string programHelp(const CLI::App& program);
};
