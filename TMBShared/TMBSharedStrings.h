#pragma once
// The shared library's table of user-visible texts ("s.00000"…).
#include "TMBStringTable.h"

class TMBSharedStrings {
public:
    static const TMBStringTable& table();
};
