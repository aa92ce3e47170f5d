#pragma once
// A named notification with the object it concerns, as delivered by TMBNotificationCenter.
#include <string>

#include "TMBObject.h"
#include "TMBRef.h"

struct TMBNotification {
    std::string name;
    TMBRef<TMBObject> object;
};
