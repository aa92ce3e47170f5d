#pragma once
// The transaction library's table of user-visible texts ("s.00000"…).
#include "TMBStringTable.h"

class TMBTransactionObjectsStrings {
public:
    static const TMBStringTable& table();
};
