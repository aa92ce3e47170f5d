#pragma once
// What every object of one class shares, built once per class: the merged descriptions (inherited
// first, then the class's own sorted by name) and the map from property name to index.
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

    // Merges the superclass's descriptions with the class's own and checks them; a declaration that
    // cannot work (a name declared twice or already in a superclass, unknown options, two kinds)
    // raises naming the property and the class.
    static TMBTransactionClassProperties merged(const TMBTransactionClass& objectClass);

    const TMBTransactionClass* objectClass = nullptr;
    std::vector<TMBTransactionPropertyDescription> descriptions;
    NameMap indexesByName;  // name → index

    int indexOfName(std::string_view name) const {
        auto it = indexesByName.find(name);
        return it == indexesByName.end() ? -1 : static_cast<int>(it->second);
    }
};
