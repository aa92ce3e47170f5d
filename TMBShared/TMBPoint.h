#pragma once
// Immutable point of two 32-bit floats, storable in the model and in archives.
#include <cstddef>
#include <string>

struct TMBPoint {
    float x = 0, y = 0;
    static TMBPoint pointWithX(float x, float y) { return {x, y}; }
    bool operator==(const TMBPoint&) const = default;
    std::string description() const;
    std::size_t hash() const { return static_cast<std::size_t>(static_cast<unsigned long>(x)); }
};
