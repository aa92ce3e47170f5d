/*
 * Turns navigation commands into pairs of hex bytes and readable words, singly or for a whole set,
 * and writes such a list as JSON.
 */
#include "TMJCommandText.h"

#include "TMBFormat.h"
#include "TMDCommandSet.h"

TMJCommandText TMJCommandText::ofCommand(const TMDCommand& command) {
    std::string bytes;
    // Two digits for each byte keep leading zeros, so 0x22, 0x80, 0x00 become "228000".
    for (uint8_t byte : command.commandBytes()) bytes += TMBFormat("%.2X", byte);
    return {bytes, command.commandDescription()};
}

std::vector<TMJCommandText> TMJCommandText::ofCommandSet(const TMDCommandSet* commandSet) {
    std::vector<TMJCommandText> commands;
    // A null set counts as zero commands and is never dereferenced.
    for (std::size_t i = 0, count = commandSet ? commandSet->countOfCommands() : 0; i < count; ++i)
        commands.push_back(ofCommand(*commandSet->objectInCommandsAtIndex(i)));
    return commands;
}

nlohmann::ordered_json TMJCommandText::json(const std::vector<TMJCommandText>& commands) {
    // Created as an array so that an empty list is written as [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TMJCommandText& command : commands) list.push_back({{"bytes", command.bytes}, {"text", command.text}});
    return list;
}
