/*
 * Supplies what the subcommands share: strict number parsing, option validators and the reports on
 * the error stream. The validators follow CLI11's convention that an empty string accepts the
 * value and any other text is the error. Their texts begin with "takes" because TMJCommandLine
 * puts the option's name in front.
 */
#include "TMJCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <csignal>
#include <ostream>

#include "TMBFormat.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJModel.h"
#include "TMJTerminationSignals.h"
#include "TMJVolumeLayout.h"

namespace {
std::string refusal(const std::string& what, const std::string& value) { return "takes " + what + ", not \"" + value + "\""; }

// "normal, selected or activated".
std::string alternatives(const std::vector<std::string>& names) {
    std::string text;
    // The first name gets no separator, and that test comes first, so a single name stands alone
    // without "or".
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}
}  // namespace

std::optional<uint32_t> TMJCommand::decimalNumber(const std::string& text) {
    uint32_t number = 0;
    // from_chars skips no spaces and takes no sign for an unsigned type, so " 5", "+5" and "-1"
    // fail. "12x" stops before the end and 4294967296 overflows 32 bits; both give none as well.
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || code != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::string TMJCommand::counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

CLI::Validator TMJCommand::numberUpTo(uint32_t maximum, const std::string& what) {
    // The lambda captures copies because the parser keeps the validator after this call has
    // returned.
    return CLI::Validator(
        [maximum, what](std::string& value) {
            const std::optional<uint32_t> number = decimalNumber(value);
            return number && *number <= maximum ? std::string() : refusal(what, value);
        },
        "");
}

CLI::Validator TMJCommand::oneOf(const std::vector<std::string>& names) {
    return CLI::Validator(
        [names](std::string& value) {
            // The comparison is exact, so a different case is refused.
            const bool valid = std::find(names.begin(), names.end(), value) != names.end();
            return valid ? std::string() : refusal(alternatives(names), value);
        },
        "");
}

int TMJCommand::reportStopped(const std::string& commandName, const std::string& outputPath) const {
    // Falls back to SIGINT when the stop came without a recorded signal, so the message can still
    // name one.
    const int signal = TMJTerminationSignals::received() ? TMJTerminationSignals::received() : SIGINT;
    err_ << "tamber: " << commandName << ": cancelled by " << TMJTerminationSignals::signalName(signal) << "; \"" << outputPath
         << "\" was not written\n";
    return TMJTerminationSignals::exitStatus(signal);
}

void TMJCommand::listProblems(const std::vector<TMBErrorRef>& problems) const {
    for (const TMBErrorRef& problem : problems) {
        const std::string node = problem->objectForKey(TMBVirtualUDFVolume::errorNodeNameKey).stringValue();
        const auto type = static_cast<uint32_t>(problem->objectForKey(TMBVirtualUDFVolume::errorTypeKey).uint64Value());
        // A problem without a node name drops the "NAME: " part, and its text is flattened to keep
        // one line per problem.
        err_ << TMBFormat("  %@: %@%@\n", TMJVolumeLayout::typeName(type), node.empty() ? std::string() : node + ": ",
                          TMJModel::singleLineText(problem->localizedDescription()));
    }
}
