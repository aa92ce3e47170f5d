#pragma once
// What a context caches per class (built once, shared by every object of the class): the merged
// descriptions in merged order and the two maps from property name and accessor name to index.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TMBTransactionPropertyDescription.h"

class TMBTransactionClass;

struct TMBTransactionClassProperties {
    // Names are looked up as string views without building a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    using NameMap = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

    // Size of one storage record in a reference's block (all record kinds have this size).
    static constexpr std::size_t recordSize = 128;

    const TMBTransactionClass* objectClass = nullptr;
    std::vector<TMBTransactionPropertyDescription> descriptions;
    // Name / accessor name → index + 1, as the maps are defined; see indexOfName.
    NameMap indexesByName, indexesBySelector;

    int indexOfName(std::string_view name) const { return lookup(indexesByName, name); }
    int indexOfSelector(std::string_view name) const { return lookup(indexesBySelector, name); }

private:
    static int lookup(const NameMap& map, std::string_view name) {
        auto it = map.find(name);
        return it == map.end() ? -1 : static_cast<int>(it->second) - 1;
    }
};
