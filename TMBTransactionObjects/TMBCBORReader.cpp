/*
 * Validates and decodes CBOR bytes by moving a pointer over them. checkedEnd walks the buffer with
 * a bounds test at each step; Item, Cursor and end() walk it again without such tests, so they
 * depend on a successful check and on the buffer staying alive and unchanged. The two walks must
 * agree: a form admitted by checkedEnd has to be handled by end() and the item readers too.
 */
#include "TMBCBORReader.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

uint64_t readBigEndian(const uint8_t* at, int length) {
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | at[i];
    return value;
}

// Exponent 0 holds zero and the subnormals, mantissa times 2^-24. Otherwise 1024 stands for the
// implicit leading bit: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
double halfPrecisionValue(uint16_t half) {
    const int exponent = (half >> 10) & 0x1F;
    const unsigned mantissa = half & 0x3FF;
    double value = 0;
    if (exponent == 0) value = std::ldexp(mantissa, -24);
    else if (exponent == 31) value = mantissa == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else value = std::ldexp(mantissa + 1024, exponent - 25);
    return (half & 0x8000) ? -value : value;
}

}  // namespace

// Items.

bool TMBCBORReader::Item::isNumber() const {
    Kind k = kind();
    return k == Kind::Unsigned || k == Kind::Negative || k == Kind::Float;
}

// Argument 0 means -1, and 2^63 - 1 means -2^63. checkedEnd refuses larger arguments, which keeps
// the cast and the subtraction in range.
int64_t TMBCBORReader::Item::signedValue() const { return -1 - static_cast<int64_t>(argument()); }

double TMBCBORReader::Item::numberValue() const {
    // The whole initial byte decides, because the float widths share one major type and their
    // arguments are raw bits, not quantities.
    switch (*at_) {
    case 0xF9: return halfPrecisionValue(static_cast<uint16_t>(argument()));
    case 0xFA: return std::bit_cast<float>(static_cast<uint32_t>(argument()));
    case 0xFB: return std::bit_cast<double>(argument());
    default: break;
    }
    return kind() == Kind::Negative ? static_cast<double>(signedValue()) : static_cast<double>(argument());
}

std::string_view TMBCBORReader::Item::stringValue(std::string& joined) const {
    const uint8_t* content = contentStart();
    // The view lasts as long as the buffer; for a chunked string it lasts only until `joined`
    // changes.
    if (!isIndefinite()) return {reinterpret_cast<const char*>(content), static_cast<std::size_t>(argument())};
    joined.clear();
    for (const uint8_t* chunk = content; *chunk != 0xFF; chunk = end(Item(chunk))) {
        Item piece(chunk);
        joined.append(reinterpret_cast<const char*>(piece.contentStart()), static_cast<std::size_t>(piece.argument()));
    }
    return joined;
}

TMBValue::Bytes TMBCBORReader::Item::bytesValue() const {
    std::string joined;
    std::string_view bytes = stringValue(joined);
    return TMBValue::Bytes(bytes.begin(), bytes.end());
}

std::size_t TMBCBORReader::Item::count() const {
    const std::size_t perEntry = kind() == Kind::Map ? 2 : 1;
    if (!isIndefinite()) return static_cast<std::size_t>(argument());
    std::size_t items = 0;
    // An indefinite length is known only after walking to the break. The cursor counts keys and
    // values singly, so three pairs give 6 items, halved to 3.
    for (Cursor cursor(*this); !cursor.atEnd(); cursor.advance()) ++items;
    return items / perEntry;
}

std::optional<TMBCBORReader::Item> TMBCBORReader::Item::valueForKey(std::string_view key) const {
    std::optional<Item> value;
    std::string joined;
    // Must be a map, as each round takes two items. It does not stop at a match, because a later
    // pair with the same key replaces the value.
    for (Cursor cursor(*this); !cursor.atEnd();) {
        const bool matches = cursor.item().stringValue(joined) == key;
        cursor.advance();
        if (matches) value = cursor.item();
        cursor.advance();
    }
    return value;
}

// The reader.

const uint8_t* TMBCBORReader::end(const Item& item) {
    const uint8_t* content = item.contentStart();
    switch (*item.at_ >> 5) {
    case 2:
    case 3:
        // Chunks have definite lengths, so the recursion below goes one level deep; the + 1 steps
        // over the break byte.
        if (!item.isIndefinite()) return item.endOfLeaf();
        while (*content != 0xFF) content = end(Item(content));
        return content + 1;
    case 4:
    case 5: {
        Cursor cursor(item);
        while (!cursor.atEnd()) cursor.advance();
        // An indefinite container leaves the cursor on its break byte, which still belongs to the
        // item.
        return cursor.at_ + (item.isIndefinite() ? 1 : 0);
    }
    default: return content;
    }
}

// Meeting end_ exactly refuses trailing bytes as well as truncated input.
bool TMBCBORReader::check(int depthLimit) const { return data_ < end_ && checkedEnd(data_, 0, depthLimit) == end_; }

bool TMBCBORReader::readArgument(const uint8_t*& at, uint8_t info, uint64_t& argument) const {
    if (info < 24) {
        argument = info;
        return true;
    }
    const int length = Item::argumentLength(info);
    // Length 0 here means additional information 28 to 31, which carries no argument.
    if (length == 0 || end_ - at < length) return false;
    argument = readBigEndian(at, length);
    at += length;
    return true;
}

// The end of the well-formed item at `at` inside `depth` containers, or null.
const uint8_t* TMBCBORReader::checkedEnd(const uint8_t* at, int depth, int depthLimit) const {
    if (at >= end_) return nullptr;
    const uint8_t major = *at >> 5, info = *at & 31;
    ++at;
    const bool indefinite = info == 31;
    uint64_t argument = 0;
    // Only strings, arrays and maps may be indefinite. This also refuses 0xFF as an item, so a
    // break between a map's key and its value fails.
    if (indefinite ? (major < 2 || major > 5) : !readArgument(at, info, argument)) return nullptr;
    switch (major) {
    case 0: return at;
    case 1: return argument <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? at : nullptr;
    case 2:
    case 3: return checkedStringEnd(at, major, indefinite, argument);
    case 4:
    case 5:
        // With a limit of 1 an array at the root passes (depth 0) and an array inside it fails
        // (depth 1). The limit also bounds the recursion.
        if (depth >= depthLimit) return nullptr;
        // A huge claimed count does no harm: each pass consumes at least one byte or fails, so the
        // loop ends with the buffer.
        for (uint64_t i = 0; indefinite || i < argument; ++i) {
            if (indefinite && at < end_ && *at == 0xFF) return at + 1;
            if (major == 5 && (at >= end_ || (*at >> 5) != 3 || !(at = checkedEnd(at, depth + 1, depthLimit)))) return nullptr;
            if (!(at = checkedEnd(at, depth + 1, depthLimit))) return nullptr;
        }
        return at;
    case 7:
        switch (info) {
        case 20:  // false
        case 21:  // true
        case 22:  // null
        case 25:  // half, single and double precision floats
        case 26:
        case 27: return at;
        default: return nullptr;
        }
    default: return nullptr;  // tags
    }
}

// A string's end: its length, or its chunks (definite strings of the same kind) up to the break.
const uint8_t* TMBCBORReader::checkedStringEnd(const uint8_t* at, uint8_t major, bool indefinite, uint64_t length) const {
    // Compares with the bytes left instead of adding first, as at + length could overflow for a
    // length near 2^64.
    if (!indefinite) return length <= static_cast<uint64_t>(end_ - at) ? at + length : nullptr;
    for (;;) {
        if (at >= end_) return nullptr;
        if (*at == 0xFF) return at + 1;
        const uint8_t info = *at & 31;
        if ((*at >> 5) != major || info == 31) return nullptr;
        uint64_t chunk = 0;
        if (!readArgument(++at, info, chunk) || chunk > static_cast<uint64_t>(end_ - at)) return nullptr;
        at += chunk;
    }
}
