#pragma once
// The application's table of user-visible texts ("TMJ"), shared by the job model, the outputs and the
// command line.
#include "TMBStringTable.h"

class TMJStrings {
public:
    static const TMBStringTable& table();
};
