/*
 * Turns an argument list into one command's run and an exit status. Every subcommand declares its
 * options on a shared CLI11 parser, and the parsed result is sorted into help, version, bad usage
 * or a command to run. Extra arguments are collected instead of raised by CLI11, so that the
 * messages can be worded here. A command that writes output runs with termination signals noted,
 * and whatever status results passes through a last check that standard output was really written.
 */
#include "TMJCommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <ostream>

#include "TMJBurnCommand.h"
#include "TMJDrivesCommand.h"
#include "TMJEditCommand.h"
#include "TMJEraseCommand.h"
#include "TMJExportCommand.h"
#include "TMJExtractCommand.h"
#include "TMJImportCommand.h"
#include "TMJInfoCommand.h"
#include "TMJJobCommand.h"
#include "TMJLayoutCommand.h"
#include "TMJLsCommand.h"
#include "TMJMenuCommand.h"
#include "TMJRewriteCommand.h"
#include "TMJSetCommand.h"
#include "TMJSummaryCommand.h"
#include "TMJTerminationSignals.h"
#include "TMJFrameCommand.h"
#include "TMJTraceCommand.h"
#include "TMJUsageFormatter.h"

namespace {
constexpr int badUsageStatus = 2;

// A lone "-" counts as an ordinary argument, since an option needs at least one character after
// the dash.
bool isOptionName(const std::string& argument) { return argument.size() > 1 && argument.front() == '-'; }

// The option a parser message is about: CLI11 starts the messages of failed checks and of missing or
// surplus values with the option's name and ": ".
const CLI::Option* optionOfMessage(const CLI::App& command, const std::string& message) {
    for (const CLI::Option* option : command.get_options())
        if (message.rfind(option->get_name() + ": ", 0) == 0) return option;
    return nullptr;
}

// What is missing when required arguments are: "no SOURCE given", "no output given (-o IMAGE.iso)"
// for a command with one required option, "--clip, --page, --state and -o are required" for more.
std::string missingArguments(const CLI::App& command) {
    // A missing positional returns at once, even after options have been collected, so "tamber
    // burn" says "no JOB given" although --drive is missing too. Options are collected whether or
    // not they were given, because the text for several states what the command requires, not what
    // is absent.
    std::vector<const CLI::Option*> required;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->get_required()) continue;
        if (option->get_positional() && option->count() == 0) return "no " + option->get_name(true) + " given";
        if (!option->get_positional()) required.push_back(option);
    }
    if (required.size() == 1) {
        const CLI::Option& option = *required.front();
        // The long name without its dashes serves as the noun: with the job given, burn's single
        // required option yields "no drive given (...)". An option with only a short name uses its
        // formatted name.
        const std::string what = option.get_lnames().empty() ? TMJUsageFormatter::optionName(option) : option.get_lnames().front();
        return "no " + what + " given (" + TMJUsageFormatter::optionUsage(option) + ")";
    }
    std::string names;
    for (std::size_t i = 0; i < required.size(); ++i)
        names += (i == 0 ? "" : i + 1 == required.size() ? " and " : ", ") + TMJUsageFormatter::optionName(*required[i]);
    return names + " are required";
}

// The one line that says what is wrong with the arguments of a command.
std::string parseProblem(const CLI::App& command, const CLI::ParseError& error) {
    const std::string message = error.what();
    // Handled before the lookup by prefix, because the text for missing arguments is built from
    // the command's options and not from CLI11's message.
    if (dynamic_cast<const CLI::RequiredError*>(&error)) return missingArguments(command);
    const CLI::Option* option = optionOfMessage(command, message);
    if (!option) return message;
    const std::string name = option->get_name();
    // Cuts off the name and ": " and puts the name back with a space. For "--page: takes a page
    // id" the cut is 6 + 2 = 8 characters, which leaves "--page takes a page id".
    if (dynamic_cast<const CLI::ValidationError*>(&error)) return name + " " + message.substr(name.size() + 2);
    // CLI11 raises the same error for too many values and for too few, and the count tells them
    // apart: "--drive a --drive b" has two, a bare "--drive" has none.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error))
        return option->count() > 1 ? name + " given more than once" : name + " needs a value (" + option->get_type_name() + ")";
    return message;
}

// The first argument a command does not take: an unknown option or one argument too many.
std::string surplusArgument(const CLI::App& command, const std::string& argument) {
    if (isOptionName(argument)) return "unknown option \"" + argument + "\"";
    // Keeps the name of the last positional, as that is the one a further argument would repeat: a
    // second job file for burn gives "more than one JOB given". A command without positionals gets
    // the general text.
    std::string last;
    for (const CLI::Option* option : command.get_options())
        if (option->get_positional()) last = option->get_name(true);
    return last.empty() ? "unexpected argument \"" + argument + "\"" : "more than one " + last + " given";
}
}  // namespace

TMJCommandLine::TMJCommandLine(std::ostream& out, std::ostream& err) : TMJCommandLine(out, err, std::cin) {}

int TMJCommandLine::badUsage(const CLI::App& scope, const std::string& message) {
    // Only the top-level parser has no parent. An error there prints the whole program help, while
    // an error inside a command prints just that command's usage line.
    if (!scope.get_parent()) {
        err_ << "tamber: " << message << "\n" << TMJUsageFormatter::programHelp(scope);
    } else {
        err_ << "tamber: " << scope.get_name() << ": " << message << "\n" << TMJUsageFormatter::usageLine(scope) << "\n";
    }
    return badUsageStatus;
}

int TMJCommandLine::help(const CLI::App& program, const std::string& commandName) {
    if (commandName.empty()) {
        out_ << TMJUsageFormatter::programHelp(program);
        return 0;
    }
    // The filter makes CLI11 return all declared subcommands. Without it only those parsed in this
    // run would come back, which here is just "help" itself.
    for (const CLI::App* command : program.get_subcommands([](const CLI::App*) { return true; }))
        if (command->get_name() == commandName) {
            out_ << TMJUsageFormatter::commandHelp(*command);
            return 0;
        }
    return badUsage(program, "unknown command \"" + commandName + "\"");
}

// The command has finished before the check starts, so the flush covers everything it printed.
int TMJCommandLine::run(const std::vector<std::string>& arguments) { return checkedOutput(parseAndRun(arguments)); }

int TMJCommandLine::checkedOutput(int status) {
    // Cleared so that a stale error from earlier work is not given as the reason. If the stream
    // had already failed before this flush, errno can stay 0 and the message then has no reason.
    errno = 0;
    out_.flush();
    if (out_) return status;
    const int code = errno;
    err_ << "tamber: standard output could not be written" << (code != 0 ? std::string(": ") + std::strerror(code) : std::string()) << "\n";
    // Only a success is turned into 1; bad usage stays 2 and a signal's status is kept.
    return status == 0 ? 1 : status;
}

int TMJCommandLine::runCommand(TMJCommand& command) {
    if (!command.writesOutput()) return command.run();
    // Has to exist before the command starts and stay in scope until the received signal has been
    // read.
    TMJTerminationSignals signals;
    const int status = command.run();
    const int signal = TMJTerminationSignals::received();
    // A recorded signal overrides whatever the command returned, so SIGTERM ends in 143 even if
    // run() answered 1.
    return signal != 0 ? TMJTerminationSignals::exitStatus(signal) : status;
}

int TMJCommandLine::parseAndRun(const std::vector<std::string>& arguments) {
    CLI::App program("Prepares Blu-ray (BD-ROM) content for replication and burning.", "tamber");
    // CLI11 subcommands inherit the formatter and the help flag when they are added, so both must
    // be set before the first declare().
    program.formatter(std::make_shared<TMJUsageFormatter>());
    program.set_help_flag("-h,--help", "show this text");
    bool showVersion = false;
    program.add_flag("--version", showVersion, "show the version");
    program.allow_extras();
    // One command a run: a later command name is an argument of the first ("help info").
    program.require_subcommand(0, 1);

    // The parsers store values directly in the members of these objects, so the objects must stay
    // alive through parsing and the run.
    std::vector<std::unique_ptr<TMJCommand>> commands;
    commands.push_back(std::make_unique<TMJBurnCommand>(out_, err_, in_));
    commands.push_back(std::make_unique<TMJDrivesCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJEditCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJEraseCommand>(out_, err_, in_));
    commands.push_back(std::make_unique<TMJExportCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJExtractCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJImportCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJInfoCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJJobCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJLayoutCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJLsCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJMenuCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJRewriteCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJSetCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJSummaryCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJTraceCommand>(out_, err_));
    commands.push_back(std::make_unique<TMJFrameCommand>(out_, err_));
    // Kept in step with commands: the parser at an index belongs to the command at the same index,
    // which is how the chosen command is found at the end.
    std::vector<const CLI::App*> parsers;
    for (const std::unique_ptr<TMJCommand>& command : commands) {
        CLI::App& parser = command->declare(program);
        // Surplus arguments then end up in remaining() instead of raising an error.
        parser.allow_extras();
        parsers.push_back(&parser);
    }
    std::string helpTopic;
    CLI::App& helpCommand = *program.add_subcommand("help", "show the options of a command, or this text");
    helpCommand.add_option("COMMAND", helpTopic, "the command to show");
    // The help parser is not entered in parsers, as no TMJCommand stands behind it.
    helpCommand.allow_extras();

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // CallForHelp derives from ParseError, so its handler must come first or --help would be
    // reported as bad usage.
    try {
        program.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CLI11 passes the request on to the subcommand that was parsed, so this one call also
        // serves "COMMAND --help".
        out_ << program.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        // Without arguments this returns only the subcommands met while parsing, which shows
        // whether the error belongs to a command or to the program.
        const std::vector<CLI::App*> given = program.get_subcommands();
        return given.empty() ? badUsage(program, error.what()) : badUsage(*given.front(), parseProblem(*given.front(), error));
    }
    // Comes before the test for a missing command, because "tamber --version" names none.
    if (showVersion) {
        out_ << "tamber " << TAMBER_VERSION << "\n";
        return 0;
    }
    const std::vector<CLI::App*> given = program.get_subcommands();
    std::vector<std::string> surplus = program.remaining();
    if (given.empty()) {
        if (surplus.empty()) return badUsage(program, "no command given");
        const std::string& first = surplus.front();
        return badUsage(program, (isOptionName(first) ? "unknown option \"" : "unknown command \"") + first + "\"");
    }
    const CLI::App& command = *given.front();
    const std::vector<std::string> commandSurplus = command.remaining();
    // The command's own extras go in front of the program's, so the message names the first of
    // those if there are any.
    surplus.insert(surplus.begin(), commandSurplus.begin(), commandSurplus.end());
    if (!surplus.empty()) return badUsage(command, surplusArgument(command, surplus.front()));
    // Must precede the lookup: the help parser would not be found, and the index would lie past
    // the end of commands.
    if (&command == &helpCommand) return help(program, helpTopic);
    const auto parser = std::find(parsers.begin(), parsers.end(), &command);
    return runCommand(*commands[static_cast<std::size_t>(parser - parsers.begin())]);
}
