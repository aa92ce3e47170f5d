#pragma once
// Case-insensitive handling of source node names and paths (ASCII letters; other bytes as they are):
// the upper-cased key of a path, equality and ordering ignoring case.
#include <string>
#include <string_view>

class TMBSourceNameComparison {
public:
    static std::string upperCase(std::string_view text);
    static bool equalIgnoringCase(std::string_view a, std::string_view b);
    // Negative, zero or positive as a orders before, with or after b.
    static int compareIgnoringCase(std::string_view a, std::string_view b);
};
