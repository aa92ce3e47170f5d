#pragma once
// What an undo manager calls back: the target performs the named operation with its argument.
#include <string>

#include "TMBValue.h"

class TMBUndoTarget {
public:
    virtual ~TMBUndoTarget() = default;
    virtual void performUndoOperation(const std::string& operation, const TMBValue& argument) = 0;
};
