// The in-place CBOR reader of archives: which buffers it takes, and that what it reads from them is
// what a JSON value model built from the same bytes holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TMBCBORReader.h"

using Json = nlohmann::json;
using Item = TMBCBORReader::Item;
using Kind = TMBCBORReader::Kind;

namespace {

// Reads two digits per byte, so "190100" gives 0x19, 0x01, 0x00. A single digit left at the end is
// dropped, and an empty string gives an empty buffer.
std::vector<uint8_t> bytesOfHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// What the reader reads, as a JSON value model (a map's last pair of equal keys counting).
Json jsonOf(const Item& item) {
    // Buffer handed to stringValue() for texts in chunks. Its result is copied into a std::string
    // before the buffer is used again.
    std::string joined;
    switch (item.kind()) {
    case Kind::Unsigned: return item.unsignedValue();
    case Kind::Negative: return item.signedValue();
    case Kind::Float: return item.numberValue();
    case Kind::Boolean: return item.booleanValue();
    case Kind::Null: return nullptr;
    case Kind::Text: return std::string(item.stringValue(joined));
    case Kind::Bytes: return Json::binary(item.bytesValue());
    case Kind::Array: {
        Json array = Json::array();
        for (TMBCBORReader::Cursor cursor(item); !cursor.atEnd(); cursor.advance()) array.push_back(jsonOf(cursor.item()));
        // An array of indefinite length such as 9f0102ff carries no count, yet count() must answer
        // 2, the number of items the cursor passes.
        EXPECT_EQ(array.size(), item.count());
        return array;
    }
    case Kind::Map: {
        Json map = Json::object();
        for (TMBCBORReader::Cursor cursor(item); !cursor.atEnd(); cursor.advance()) {
            std::string key(cursor.item().stringValue(joined));
            // In a map the cursor stops at keys and values in turn, so a pair takes two steps.
            cursor.advance();
            // Assigning lets a later pair replace an earlier one: a26161016161f5 holds "a" twice,
            // as 1 and as true, and becomes {"a": true}.
            map[key] = jsonOf(cursor.item());
        }
        // Looking up by key must agree with walking the map, so for equal keys valueForKey() has
        // to answer the last pair too.
        for (const auto& [key, value] : map.items()) EXPECT_EQ(jsonOf(*item.valueForKey(key)), value);
        return map;
    }
    }
    return nullptr;
}

}  // namespace

TEST(TMBCBORReader, ReadsWhatAJsonValueModelHolds) {
    const char* accepted[] = {
        "00", "17", "1818", "190100", "1a00010000", "1b0000000100000000", "1bffffffffffffffff",  // unsigned at each width
        "20", "3863", "3b7fffffffffffffff",                                                          // negative
        "f4", "f5", "f6",                                                                            // false, true, null
        "f93c00", "f90001", "f97c00", "f9fc00", "fa3fc00000", "fb3fb999999999999a",                   // half, single, double
        "60", "6161", "7f616161626163ff", "7fff",                                                    // text, in chunks
        "40", "4201ff", "5f4101420203ff",                                                            // bytes, in chunks
        "80", "83010203", "9f0102ff", "9f9fffff", "8180",                                            // arrays
        "a0", "a161610a", "bf616101616202ff", "a26161016161f5", "a17f6161ff9f00ff",                 // maps, keys in chunks
    };
    for (const char* hex : accepted) {
        SCOPED_TRACE(hex);
        const std::vector<uint8_t> bytes = bytesOfHex(hex);
        TMBCBORReader reader(bytes);
        // The items are read only after check() has accepted the buffer. The 8 is the deepest
        // nesting it lets through.
        ASSERT_TRUE(reader.check(8));
        EXPECT_EQ(jsonOf(reader.root()), Json::from_cbor(bytes));
        // The root item must end exactly where the buffer does, also when it closes with a break
        // byte.
        EXPECT_EQ(TMBCBORReader::end(reader.root()), bytes.data() + bytes.size());
    }
}

TEST(TMBCBORReader, RefusesWhatArchivesNeverHold) {
    const std::pair<const char*, const char*> refused[] = {
        {"nothing", ""},
        {"argument cut short", "19 01"},
        {"text cut short", "63 6161"},
        {"bytes longer than the buffer", "5b 00000000ffffffff 00"},
        {"array missing an item", "82 01"},
        {"array claiming 2^56 items", "9b 00ff ffffffffffff"},
        {"unterminated indefinite array", "9f 01"},
        {"unterminated indefinite text", "7f 6161"},
        {"bytes chunk inside text", "7f 4161 ff"},
        {"indefinite chunk inside text", "7f 7f ff ff"},
        {"map with an integer key", "a1 01 02"},
        {"map missing a value", "a1 6161"},
        {"tag", "c1 00"},
        {"undefined", "f7"},
        {"simple value in the next byte", "f8 20"},
        {"break outside a container", "ff"},
        {"reserved additional information", "1c"},
        {"indefinite integer", "1f"},
        {"negative integer beyond 64-bit signed", "3b 8000000000000000"},
        {"bytes after the item", "00 00"},
    };
    for (const auto& [name, hex] : refused) {
        SCOPED_TRACE(name);
        std::string digits(hex);
        // bytesOfHex() pairs digits by position, so the spaces, which only set off the parts of an
        // item, must go first.
        std::erase(digits, ' ');
        const std::vector<uint8_t> bytes = bytesOfHex(digits);
        // The reader works in place, so the bytes stay in a variable that outlives it.
        EXPECT_FALSE(TMBCBORReader(bytes).check(8));
    }
}

TEST(TMBCBORReader, NestingIsLimitedBeforeItIsFollowed) {
    for (int depth : {8, 9, 100000}) {
        SCOPED_TRACE(depth);
        // Depth 8 gives eight arrays around a zero and passes; depth 9 is one too many. With
        // 100000 levels, a check that went down before testing the limit could use up the stack.
        std::vector<uint8_t> nested(static_cast<std::size_t>(depth), 0x81);  // arrays of one array
        nested.push_back(0x00);
        EXPECT_EQ(TMBCBORReader(nested).check(8), depth <= 8);
    }
}
