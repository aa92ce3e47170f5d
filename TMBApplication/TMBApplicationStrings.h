#pragma once
// The application frame's table of user-visible texts, looked up by the messages of TMBApplicationMessage.
#include "TMBApplicationMessage.h"
#include "TMBStringTable.h"

class TMBApplicationStrings {
public:
    static const TMBStringTable<TMBApplicationMessage>& table();
};
