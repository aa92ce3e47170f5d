#pragma once
// Immutable range of unsigned 64-bit location and length (stream file positions).
#include <cstddef>
#include <cstdint>
#include <string>

struct TMBRange64 {
    uint64_t location = 0, length = 0;
    static TMBRange64 rangeWithLocation(uint64_t location, uint64_t length) { return {location, length}; }
    uint64_t end() const { return location + length; }
    bool operator==(const TMBRange64&) const = default;
    std::string description() const;
    std::size_t hash() const { return std::size_t(location * length); }
};
