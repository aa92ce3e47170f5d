#pragma once
// The library's table of display names for coded values of the BDMV formats (application types,
// stream coding types, frame rates, PIDs, ...), keyed by object key and decimal value string.
#include <map>
#include <string>

class TMDSpecNames {
public:
    using Names = std::map<std::string, std::map<std::string, std::string>>;
    static const Names& names();
};
