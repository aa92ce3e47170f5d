#pragma once
// The volume library's table of user-visible texts, looked up by the messages of TMBVirtualUDFMessage.
#include <string>

#include "TMBStringTable.h"
#include "TMBVirtualUDFMessage.h"

class TMBVirtualUDFStrings {
public:
    static const TMBStringTable<TMBVirtualUDFMessage>& table();
    static std::string text(TMBVirtualUDFMessage::Key message) { return table().text(message); }
};
