#pragma once
// The volume library's table of user-visible texts, keyed "s.00000"….
#include <string>

#include "TMBStringTable.h"

class TMBVirtualUDFStrings {
public:
    static const TMBStringTable& table();
    static std::string text(const std::string& key) { return table().text(key); }
};
