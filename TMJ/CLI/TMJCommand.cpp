#include "TMJCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

namespace {
std::string refusal(const std::string& what, const std::string& value) { return "takes " + what + ", not \"" + value + "\""; }

// "normal, selected or activated".
std::string alternatives(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}
}  // namespace

CLI::Validator TMJCommand::numberUpTo(uint32_t maximum, const std::string& what) {
    return CLI::Validator(
        [maximum, what](std::string& value) {
            uint32_t number = 0;
            auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), number);
            const bool valid = !value.empty() && code == std::errc() && end == value.data() + value.size() && number <= maximum;
            return valid ? std::string() : refusal(what, value);
        },
        "");
}

CLI::Validator TMJCommand::oneOf(const std::vector<std::string>& names) {
    return CLI::Validator(
        [names](std::string& value) {
            const bool valid = std::find(names.begin(), names.end(), value) != names.end();
            return valid ? std::string() : refusal(alternatives(names), value);
        },
        "");
}
