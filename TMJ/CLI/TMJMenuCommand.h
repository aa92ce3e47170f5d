#pragma once
// `tamber menu SOURCE --clip N --page P --state normal|selected|activated -o page.png [--epoch E]`:
// renders one menu page of a clip's interactive graphics stream with all its buttons in a state;
// and the menus of a source for `tamber info` (every clip declaring PID 0x1400).
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class TMJSourceContent;

class TMJMenuCommand {
public:
    static constexpr const char* usageLine =
        "usage: tamber menu SOURCE --clip N --page P --state normal|selected|activated -o FILE.png [--epoch E]";

    TMJMenuCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // Exit status: 0 written, 1 the source, stream or page could not be read or written, 2 bad usage.
    int run(const std::vector<std::string>& arguments);

    // One entry per clip whose clip information declares PID 0x1400: its epochs, pages and buttons
    // (positions, neighbours, commands and their stream ranges), or the error that stopped decoding.
    static nlohmann::ordered_json menusJson(const TMJSourceContent& source);
    static std::string menusText(const TMJSourceContent& source);

private:
    std::ostream& out_;
    std::ostream& err_;
};
