#pragma once
// `tamber info SOURCE [--json]`: the index (version, first play, top menu, titles) and every movie
// object with its flags and numbered command lines in words, as text or as one JSON object.
#include <iosfwd>
#include <string>
#include <vector>

class TMJSourceContent;

class TMJInfoCommand {
public:
    static constexpr const char* usageLine = "usage: tamber info SOURCE [--json]";

    TMJInfoCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // Exit status: 0 done, 1 the source could not be read, 2 bad usage.
    int run(const std::vector<std::string>& arguments);

    static std::string textDescription(const TMJSourceContent& source);
    static std::string jsonDescription(const TMJSourceContent& source);

private:
    std::ostream& out_;
    std::ostream& err_;
};
