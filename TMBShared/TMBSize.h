#pragma once
// Immutable size of two 32-bit floats, storable in the model and in archives.
#include <cstddef>
#include <string>

struct TMBSize {
    float width = 0, height = 0;
    static TMBSize sizeWithWidth(float width, float height) { return {width, height}; }
    bool operator==(const TMBSize&) const = default;
    std::string description() const;
    std::size_t hash() const { return static_cast<std::size_t>(static_cast<unsigned long>(width)); }
};
