#pragma once
// A library's table of user-visible texts keyed "s.00000"…; a missing key answers the key itself.
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "TMBFormat.h"

class TMBStringTable {
public:
    TMBStringTable(std::string name, std::initializer_list<std::pair<const std::string, std::string>> entries);

    const std::string& name() const { return name_; }
    std::string text(const std::string& key) const;
    template <class... Args>
    std::string format(const std::string& key, const Args&... arguments) const {
        return TMBFormat(text(key), arguments...);
    }

private:
    std::string name_;
    std::unordered_map<std::string, std::string> entries_;
};
