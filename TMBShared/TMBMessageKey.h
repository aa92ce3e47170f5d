#pragma once
// A named message of a library: the key of its text in the library's string table. The library type keeps
// each library's messages to its own table, so a message of one library cannot be looked up in another's.
#include <string_view>

template <class Library>
class TMBMessageKey {
public:
    explicit consteval TMBMessageKey(const char* key) : key_(key) {}

    constexpr std::string_view key() const { return key_; }

private:
    std::string_view key_;
};
