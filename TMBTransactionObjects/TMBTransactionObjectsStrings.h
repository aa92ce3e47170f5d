#pragma once
// The transaction library's table of user-visible texts, looked up by the messages of TMBTransactionObjectsMessage.
#include "TMBStringTable.h"
#include "TMBTransactionObjectsMessage.h"

class TMBTransactionObjectsStrings {
public:
    static const TMBStringTable<TMBTransactionObjectsMessage>& table();
};
