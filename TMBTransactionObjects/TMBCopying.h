#pragma once
// Objects that can be copied by value: what a property declared with copy semantics ("C") stores.
#include "TMBObject.h"
#include "TMBRef.h"

class TMBCopying {
public:
    virtual ~TMBCopying() = default;
    virtual TMBRef<TMBObject> copyObject() const = 0;
};
