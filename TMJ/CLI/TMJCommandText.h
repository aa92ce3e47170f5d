#pragma once
// A navigation command as `tamber info` shows it: its 12 bytes in upper-case hex and its words.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class TMDCommand;
class TMDCommandSet;

struct TMJCommandText {
    std::string bytes;  // "22800000 00000000 00000000" without the spaces
    std::string text;

    static TMJCommandText ofCommand(const TMDCommand& command);
    // The commands of a set in order; none for a missing set.
    static std::vector<TMJCommandText> ofCommandSet(const TMDCommandSet* commandSet);
    // {"bytes", "text"} for each command.
    static nlohmann::ordered_json json(const std::vector<TMJCommandText>& commands);
};
