#pragma once
// Declared change dependencies of an observable object: observers of a derived key are told of the
// changes of the keys its value is computed from, as if the derived key itself changed.
#include <string>
#include <vector>

class TMBKeyValueDependencies {
public:
    virtual ~TMBKeyValueDependencies() = default;
    // The keys of the same object whose changes change the value of `key` (none for other keys).
    virtual std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const = 0;
};
