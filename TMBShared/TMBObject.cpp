/*
 * Builds the default description from the virtual class name and the object's address.
 */
#include "TMBObject.h"

#include <cstdio>

std::string TMBObject::description() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + buffer + ">";
}
