#pragma once
// dynamic_cast of a TMBObject to T for hot paths: the cast found for a dynamic type and the place of
// its TMBObject base within it is remembered per thread (and per T), so that repeated casts of
// objects of the same classes cost two vtable reads and a compare.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include "TMBObject.h"

template <class T>
T* TMBCachedCast(const TMBObject* object) {
    if (!object) return nullptr;
    struct Entry {
        const std::type_info* type = nullptr;
        std::ptrdiff_t basePosition = 0;    // of the TMBObject base in the object
        std::ptrdiff_t targetPosition = 0;  // of the T base in the object, or none
    };
    constexpr std::ptrdiff_t none = std::numeric_limits<std::ptrdiff_t>::min();
    constexpr std::size_t cacheSize = 64;  // slots chosen by the top six bits of a hash
    thread_local std::array<Entry, cacheSize> cache;
    const std::type_info* type = &typeid(*object);
    const char* top = static_cast<const char*>(dynamic_cast<const void*>(object));
    const std::ptrdiff_t basePosition = reinterpret_cast<const char*>(object) - top;
    const auto key = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(type)) ^ static_cast<uint64_t>(basePosition);
    Entry& entry = cache[(key * 0x9E3779B97F4A7C15u) >> 58];
    if (entry.type != type || entry.basePosition != basePosition) {
        const T* found = dynamic_cast<const T*>(object);
        entry = {type, basePosition, found ? reinterpret_cast<const char*>(found) - top : none};
    }
    if (entry.targetPosition == none) return nullptr;
    return const_cast<T*>(reinterpret_cast<const T*>(top + entry.targetPosition));
}
