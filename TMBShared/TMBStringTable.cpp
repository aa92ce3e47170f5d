/*
 * Fills the lookup map once, at construction; lookups use find, which does not add the keys it
 * misses.
 */
#include "TMBStringTable.h"

TMBStringTable::TMBStringTable(std::string name,
                               std::initializer_list<std::pair<const std::string, std::string>> entries)
    : name_(std::move(name)), entries_(entries) {}

std::string TMBStringTable::text(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? key : it->second;
}
