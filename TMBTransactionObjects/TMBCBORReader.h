#pragma once
// Reads CBOR data from outside in place, without building a copy of it. `check` first makes sure the
// whole buffer is exactly one well-formed item of the kinds archives hold (integers, floats, booleans,
// null, text, byte strings, arrays, maps with text keys; definite or indefinite lengths; no tags),
// with containers nested no deeper than a limit; only then are items handed out, and reading them
// never leaves the buffer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TMBValue.h"

class TMBCBORReader {
public:
    enum class Kind : uint8_t { Unsigned, Negative, Float, Boolean, Null, Bytes, Text, Array, Map };

    // One item of a checked buffer.
    class Item {
    public:
        Kind kind() const;
        bool isNumber() const;
        // Unsigned items; negative integers (-2^63 at the least) as signed; any number as a double.
        uint64_t unsignedValue() const { return argument(); }
        int64_t signedValue() const;
        double numberValue() const;
        bool booleanValue() const { return *at_ == 0xF5; }
        // Text and byte strings: a view into the buffer, or the chunks of an indefinite-length string
        // joined in `joined`.
        std::string_view stringValue(std::string& joined) const;
        TMBValue::Bytes bytesValue() const;
        // Items of an array, pairs of a map (walks an indefinite-length one).
        std::size_t count() const;
        // The value of the last pair of a map whose key is `key` (as a map of unique keys reads).
        std::optional<Item> valueForKey(std::string_view key) const;

    private:
        friend class TMBCBORReader;
        explicit Item(const uint8_t* at) : at_(at) {}
        // Bytes of the argument after the initial byte (additional information 24 to 27).
        static int argumentLength(uint8_t info) { return info < 24 || info > 27 ? 0 : 1 << (info - 24); }
        uint64_t argument() const;
        bool isIndefinite() const { return (*at_ & 31) == 31; }
        const uint8_t* contentStart() const { return at_ + 1 + argumentLength(*at_ & 31); }
        // The first byte after the item when it holds no other items.
        const uint8_t* endOfLeaf() const;

        const uint8_t* at_;
    };

    // Walks the items of an array, or the keys and values of a map in turn.
    class Cursor {
    public:
        explicit Cursor(const Item& container);
        bool atEnd() const { return remaining_ == 0 || (indefinite_ && *at_ == 0xFF); }
        Item item() const { return Item(at_); }
        void advance();

    private:
        friend class TMBCBORReader;
        const uint8_t* at_;
        uint64_t remaining_;
        bool indefinite_;
    };

    explicit TMBCBORReader(std::span<const uint8_t> data) : data_(data.data()), end_(data.data() + data.size()) {}

    // Whether the buffer is one item as above, nested at most `depthLimit` containers deep.
    bool check(int depthLimit) const;
    // The buffer's item; only after a successful check.
    Item root() const { return Item(data_); }

    // The first byte after the item (checked buffers only).
    static const uint8_t* end(const Item& item);

private:
    const uint8_t* checkedEnd(const uint8_t* at, int depth, int depthLimit) const;
    const uint8_t* checkedStringEnd(const uint8_t* at, uint8_t major, bool indefinite, uint64_t length) const;
    bool readArgument(const uint8_t*& at, uint8_t info, uint64_t& argument) const;

    const uint8_t* data_;
    const uint8_t* end_;
};

// The small steps of walking a buffer, inline: every item of an archive takes them.

inline uint64_t TMBCBORReader::Item::argument() const {
    const uint8_t info = *at_ & 31;
    if (info < 24) return info;
    uint64_t value = 0;
    for (int i = 1; i <= argumentLength(info); ++i) value = (value << 8) | at_[i];
    return value;
}

inline TMBCBORReader::Kind TMBCBORReader::Item::kind() const {
    static constexpr Kind byMajor[] = {Kind::Unsigned, Kind::Negative, Kind::Bytes, Kind::Text, Kind::Array, Kind::Map};
    const uint8_t major = *at_ >> 5;
    if (major < 6) return byMajor[major];
    if (*at_ == 0xF4 || *at_ == 0xF5) return Kind::Boolean;
    return *at_ == 0xF6 ? Kind::Null : Kind::Float;
}

inline const uint8_t* TMBCBORReader::Item::endOfLeaf() const {
    const uint8_t major = *at_ >> 5;
    return major == 2 || major == 3 ? contentStart() + argument() : contentStart();
}

inline TMBCBORReader::Cursor::Cursor(const Item& container)
    : at_(container.contentStart()),
      remaining_(container.isIndefinite() ? UINT64_MAX : container.argument() * (container.kind() == Kind::Map ? 2 : 1)),
      indefinite_(container.isIndefinite()) {}

inline void TMBCBORReader::Cursor::advance() {
    const Item item(at_);
    const uint8_t major = *at_ >> 5;
    const bool leaf = major < 2 || major > 5 || (major < 4 && !item.isIndefinite());
    at_ = leaf ? item.endOfLeaf() : end(item);
    if (!indefinite_) --remaining_;
}
