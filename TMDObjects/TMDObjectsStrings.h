#pragma once
// The disc object library's table of user-visible texts, looked up by the messages of TMDObjectsMessage.
#include <string>

#include "TMBStringTable.h"
#include "TMDObjectsMessage.h"

class TMDObjectsStrings {
public:
    static const TMBStringTable<TMDObjectsMessage>& table();
    static std::string text(TMDObjectsMessage::Key message) { return table().text(message); }
};
