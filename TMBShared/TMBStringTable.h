#pragma once
// A library's table of user-visible texts, looked up by the library's named messages; a message the table
// has no text for answers its key.
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "TMBFormat.h"
#include "TMBMessageKey.h"

template <class Library>
class TMBStringTable {
public:
    using Message = TMBMessageKey<Library>;

    TMBStringTable(std::string name, std::initializer_list<std::pair<Message, std::string>> entries)
        : name_(std::move(name)) {
        for (const auto& [message, text] : entries) entries_.emplace(message.key(), text);
    }

    const std::string& name() const { return name_; }
    std::string text(Message message) const {
        auto it = entries_.find(message.key());
        return it == entries_.end() ? std::string(message.key()) : it->second;
    }
    template <class... Args>
    std::string format(Message message, const Args&... arguments) const {
        return TMBFormat(text(message), arguments...);
    }

private:
    std::string name_;
    // Keys are the messages' literals, so views of them stay valid.
    std::unordered_map<std::string_view, std::string> entries_;
};
