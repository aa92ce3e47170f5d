#pragma once
// The application's table of user-visible texts ("TMJ"), shared by the job model, the outputs and the
// command line, looked up by the messages of TMJMessage.
#include "TMBStringTable.h"
#include "TMJMessage.h"

class TMJStrings {
public:
    static const TMBStringTable<TMJMessage>& table();
};
