/*
 * Builds usage and help texts by walking the CLI11 options and subcommands, so the texts follow
 * the declarations. CLI11 enters through make_help, which picks the program's or a command's help.
 * Both start with the usage line and lay out their entries through one row helper, which keeps the
 * description column aligned. Nothing is stored between calls.
 */
#include "TMJUsageFormatter.h"

#include <CLI/CLI.hpp>

namespace {
// Descriptions start in this column; a longer name puts its description on the next line.
constexpr std::size_t descriptionColumn = 28;

// The 2 added to the size keeps a gap of at least two blanks. A name of 24 characters takes 26
// columns with its indent and is padded to 28; one of 25 would need 29, so its description moves
// to the next line.
std::string row(const std::string& name, const std::string& description) {
    std::string text = "  " + name;
    if (text.size() + 2 > descriptionColumn) text += "\n" + std::string(descriptionColumn, ' ');
    else text.resize(descriptionColumn, ' ');
    return text + description + "\n";
}

// CLI11 gives a flag an expected maximum of 0 values.
bool isFlag(const CLI::Option& option) { return option.get_expected_max() == 0; }

// The leading blank belongs to the result, so callers can append it directly: "--clip" and " N". A
// flag adds nothing.
std::string valueName(const CLI::Option& option) { return isFlag(option) ? "" : " " + option.get_type_name(); }

// The option's names as its help row shows them: "-o, --output FILE.png".
std::string optionNames(const CLI::Option& option) {
    if (option.get_positional()) return option.get_name(true);
    std::string names;
    for (const std::string& name : option.get_snames()) names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : option.get_lnames()) names += (names.empty() ? "--" : ", --") + name;
    return names + valueName(option);
}

// The options of a command that usage lists: positional arguments first, then the required options,
// then the optional ones, each in the order the command declares them; never the help flag.
std::vector<const CLI::Option*> usageOrder(const CLI::App& app) {
    std::vector<const CLI::Option*> positional, required, optional;
    for (const CLI::Option* option : app.get_options()) {
        // The help flag is recognised by its pointer, so its names can change freely.
        if (option == app.get_help_ptr()) continue;
        (option->get_positional() ? positional : option->get_required() ? required : optional).push_back(option);
    }
    // Appending whole groups keeps the declared order within each. An optional positional argument
    // still comes before the required options.
    positional.insert(positional.end(), required.begin(), required.end());
    positional.insert(positional.end(), optional.begin(), optional.end());
    return positional;
}

// "info SOURCE [--json]".
std::string synopsis(const CLI::App& command) {
    std::string text = command.get_name();
    for (const CLI::Option* option : usageOrder(command)) {
        const std::string usage = TMJUsageFormatter::optionUsage(*option);
        // Brackets mark what may be left out, positional arguments included.
        text += " " + (option->get_required() ? usage : "[" + usage + "]");
    }
    return text;
}

std::string optionRows(const std::vector<const CLI::Option*>& options) {
    std::string text;
    for (const CLI::Option* option : options) text += row(optionNames(*option), option->get_description());
    return text;
}
}  // namespace

std::string TMJUsageFormatter::optionName(const CLI::Option& option) {
    if (option.get_positional()) return option.get_name(true);
    // An option without a short name must have a long one, as the first entry is read directly.
    return option.get_snames().empty() ? "--" + option.get_lnames().front() : "-" + option.get_snames().front();
}

std::string TMJUsageFormatter::optionUsage(const CLI::Option& option) {
    // A positional argument is already shown by its value's name, so no type name follows.
    return option.get_positional() ? optionName(option) : optionName(option) + valueName(option);
}

std::string TMJUsageFormatter::usageLine(const CLI::App& app) {
    const CLI::App* program = &app;
    while (program->get_parent()) program = program->get_parent();
    // With no parent above it, the app is the program itself. Its options are listed as
    // alternatives, long names preferred: two options --a and --b give "[--a | --b]".
    if (program == &app) {
        std::string options;
        for (const CLI::Option* option : app.get_options())
            options += (options.empty() ? "" : " | ") + (option->get_lnames().empty() ? optionName(*option) : "--" + option->get_lnames().front());
        return "usage: " + app.get_name() + " [" + options + "] COMMAND [ARGUMENTS]";
    }
    return "usage: " + program->get_name() + " " + synopsis(app);
}

std::string TMJUsageFormatter::commandHelp(const CLI::App& command) {
    std::vector<const CLI::Option*> arguments, options;
    for (const CLI::Option* option : command.get_options())
        if (option != command.get_help_ptr()) (option->get_positional() ? arguments : options).push_back(option);
    // The loop leaves the help flag out so that it can be added here as the last option.
    if (command.get_help_ptr()) options.push_back(command.get_help_ptr());
    std::string text = usageLine(command) + "\n\n" + command.get_description() + "\n";
    if (!arguments.empty()) text += "\narguments:\n" + optionRows(arguments);
    return text + "\noptions:\n" + optionRows(options);
}

std::string TMJUsageFormatter::programHelp(const CLI::App& program) {
    std::string text = usageLine(program) + "\n\n" + program.get_description() + "\n\ncommands:\n";
    // The filter that accepts everything yields all declared subcommands; without a filter CLI11
    // returns the ones parsed from the command line.
    for (const CLI::App* command : program.get_subcommands([](const CLI::App*) { return true; }))
        text += row(synopsis(*command), command->get_description());
    return text + "\noptions:\n" + optionRows(program.get_options());
}

// Just the program has no parent, which decides the form. The name and mode CLI11 passes are not
// used.
std::string TMJUsageFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
    return app->get_parent() ? commandHelp(*app) : programHelp(*app);
}
