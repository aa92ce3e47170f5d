#pragma once
// The shared library's table of user-visible texts, looked up by the messages of TMBSharedMessage.
#include "TMBStringTable.h"
#include "TMBSharedMessage.h"

class TMBSharedStrings {
public:
    static const TMBStringTable<TMBSharedMessage>& table();
};
