#pragma once
// Immutable range of unsigned 32-bit location and length, storable in the model and in archives.
#include <cstddef>
#include <cstdint>
#include <string>

struct TMBRange {
    uint32_t location = 0, length = 0;
    static TMBRange rangeWithLocation(uint32_t location, uint32_t length) { return {location, length}; }
    uint32_t end() const { return location + length; }
    bool operator==(const TMBRange&) const = default;
    std::string description() const;
    std::size_t hash() const { return std::size_t(location) * length; }
};
