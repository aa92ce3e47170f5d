#pragma once
// The packets library's table of user-visible texts, looked up by the messages of TMBPacketsMessage.
#include <string>

#include "TMBStringTable.h"
#include "TMBPacketsMessage.h"

class TMBPacketsStrings {
public:
    static const TMBStringTable<TMBPacketsMessage>& table();
    static std::string text(TMBPacketsMessage::Key message) { return table().text(message); }
};
