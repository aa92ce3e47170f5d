/*
 * Turns values into CBOR and back through one recursive pair, encodeAtDepth and decodeAtDepth,
 * which the public forms start at depth 0. Both sides share the tag numbers and the depth limit,
 * so a new kind of value needs a case in each. Transaction objects leave and enter as indexes
 * through the caller's indexer or resolver. Other objects go through coders held in one
 * process-wide table behind a mutex, and a coder must be registered before a value of its class is
 * coded. Failure at any level ends the whole call with false.
 */
#include "TMBTransactionValueCoding.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "TMBTransactionObject.h"

namespace {

// These numbers are stored in archives, so giving an existing kind another number would make saved
// data fail or decode as a different kind.
enum Tag : int {
    TagPoint = 2, TagSize = 3, TagRect = 4, TagRange = 5, TagRange64 = 6, TagDate = 7,
    TagIndexSet = 8, TagArray = 9, TagSet = 10, TagDictionary = 11, TagObject = 12, TagCodedObject = 13,
};

struct Coders {
    std::mutex mutex;
    std::unordered_map<std::string, std::pair<TMBTransactionValueCoding::Encoder, TMBTransactionValueCoding::Decoder>> byName;
};
// A local static is built on first use, so coders can be registered even while other static
// objects are still being initialized.
Coders& coders() {
    static Coders c;
    return c;
}

using Item = TMBCBORReader::Item;
using Cursor = TMBCBORReader::Cursor;
using Kind = TMBCBORReader::Kind;

bool readFloat(const Item& item, float& out) {
    if (!item.isNumber()) return false;
    out = static_cast<float>(item.numberValue());
    return true;
}

// Writes out before testing the limit, so out is meaningful only when the result is true. With
// limit UINT32_MAX, 4294967295 passes and 4294967296 is refused.
bool readUInt(const Item& item, uint64_t limit, uint64_t& out) {
    if (item.kind() != Kind::Unsigned) return false;
    out = item.unsignedValue();
    return out <= limit;
}

// Whether the payload of a tagged value is an array of exactly `count` items.
bool hasPayloadOf(const Item& payload, std::size_t count) { return payload.kind() == Kind::Array && payload.count() == count; }

}  // namespace

void TMBTransactionValueCoding::registerObjectCoder(const std::string& className, Encoder encode, Decoder decode) {
    Coders& c = coders();
    std::lock_guard lock(c.mutex);
    // Registering a name again replaces its earlier pair of coders.
    c.byName[className] = {std::move(encode), std::move(decode)};
}

bool TMBTransactionValueCoding::encode(const TMBValue& value, TMBCBORWriter& into, const ObjectIndexer& indexer) {
    return encodeAtDepth(value, into, indexer, 0);
}

bool TMBTransactionValueCoding::encode(const TMBValue& value, Json& into, const ObjectIndexer& indexer) {
    // Encodes into a writer of its own first, so on failure the caller's JSON value stays as it
    // was.
    TMBCBORWriter writer;
    if (!encode(value, writer, indexer)) return false;
    into = Json::from_cbor(writer.bytes());
    return true;
}

// Sets and dictionaries hold their elements in no fixed order. A set's elements are written in the
// byte order of their encodings, a dictionary's entries in the byte order of their keys' encodings
// (the values encoded in that order, so that the objects they hold take their table indexes in it):
// equal collections give equal archives however they were built.
bool TMBTransactionValueCoding::encodeSetAtDepth(const TMBValue::Set& set, TMBCBORWriter& into, const ObjectIndexer& indexer, int depth) {
    std::vector<TMBValue::Bytes> elements;
    for (const TMBValue& element : set) {
        TMBCBORWriter writer;
        if (!encodeAtDepth(element, writer, indexer, depth)) return false;
        elements.push_back(writer.takeBytes());
    }
    // Bytes compare as unsigned numbers from the left, so 5 (byte 05) comes before -1 (byte 20):
    // the order is repeatable but not numeric.
    std::sort(elements.begin(), elements.end());
    for (const TMBValue::Bytes& element : elements) into.writeEncoded(element);
    return true;
}

bool TMBTransactionValueCoding::encodeDictionaryAtDepth(const TMBValue::Dictionary& dictionary, TMBCBORWriter& into,
                                                        const ObjectIndexer& indexer, int depth) {
    std::vector<std::pair<TMBValue::Bytes, const TMBValue*>> entries;
    for (const auto& [key, value] : dictionary) {
        TMBCBORWriter writer;
        if (!encodeAtDepth(key, writer, indexer, depth)) return false;
        // The pointer refers to the value inside the dictionary, which must not change until the
        // second loop has encoded it.
        entries.emplace_back(writer.takeBytes(), &value);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : entries) {
        into.writeEncoded(key);
        if (!encodeAtDepth(*value, into, indexer, depth)) return false;
    }
    return true;
}

bool TMBTransactionValueCoding::encodeAtDepth(const TMBValue& value, TMBCBORWriter& into, const ObjectIndexer& indexer, int depth) {
    // The outermost value has depth 0 and a member of a collection has one more than its
    // collection, so depth 48 is taken and 49 refused. The limit also ends the recursion when a
    // coder's plain form is again an object of its own class.
    if (depth > maximumDepth) return false;
    using Type = TMBValue::Type;
    // The head of [tag, [payload of `count` items]]; the payload's items follow.
    auto tagged = [&](int tag, std::size_t count) {
        into.writeArrayHead(2);
        into.writeUnsigned(static_cast<uint64_t>(tag));
        into.writeArrayHead(count);
    };
    auto list = [&](const auto& elements) {
        for (const TMBValue& element : elements)
            if (!encodeAtDepth(element, into, indexer, depth + 1)) return false;
        return true;
    };
    switch (value.type()) {
    // A value of type None has no form in the archive, so a collection holding one fails as a
    // whole.
    case Type::None: return false;
    case Type::Number: {
        const TMBValue::Number& n = *value.number();
        switch (n.kind) {
        case TMBValue::Number::Kind::Bool: into.writeBoolean(n.s != 0); return true;
        case TMBValue::Number::Kind::Unsigned: into.writeUnsigned(n.u); return true;
        case TMBValue::Number::Kind::Floating: into.writeFloat(n.f); return true;
        case TMBValue::Number::Kind::Signed: into.writeSigned(n.s); return true;
        }
        return false;
    }
    case Type::String: into.writeText(value.stringValue()); return true;
    case Type::Data: into.writeBytes(value.dataValue()); return true;
    case Type::Point:
        tagged(TagPoint, 2);
        into.writeFloat(value.pointValue().x);
        into.writeFloat(value.pointValue().y);
        return true;
    case Type::Size:
        tagged(TagSize, 2);
        into.writeFloat(value.sizeValue().width);
        into.writeFloat(value.sizeValue().height);
        return true;
    case Type::Rect: {
        TMBRect r = value.rectValue();
        tagged(TagRect, 4);
        for (float f : {r.origin.x, r.origin.y, r.size.width, r.size.height}) into.writeFloat(f);
        return true;
    }
    case Type::Range:
        tagged(TagRange, 2);
        into.writeUnsigned(value.rangeValue().location);
        into.writeUnsigned(value.rangeValue().length);
        return true;
    case Type::Range64:
        tagged(TagRange64, 2);
        into.writeUnsigned(value.range64Value().location);
        into.writeUnsigned(value.range64Value().length);
        return true;
    case Type::Date:
        tagged(TagDate, 1);
        into.writeFloat(value.dateValue().secondsSince1970);
        return true;
    case Type::IndexSet:
        tagged(TagIndexSet, value.indexSetValue().size());
        for (uint64_t i : value.indexSetValue()) into.writeUnsigned(i);
        return true;
    case Type::Array:
        tagged(TagArray, value.arrayValue().size());
        return list(value.arrayValue());
    case Type::Set:
        tagged(TagSet, value.setValue().size());
        return encodeSetAtDepth(value.setValue(), into, indexer, depth + 1);
    case Type::Dictionary:
        // Keys and values count as separate items: three entries give a head of 6.
        tagged(TagDictionary, 2 * value.dictionaryValue().size());
        return encodeDictionaryAtDepth(value.dictionaryValue(), into, indexer, depth + 1);
    case Type::Object: {
        const TMBObject& object = *value.objectPointer();
        // Tested before the coders are looked up, so a transaction object is written as an index
        // even if its class name has a coder.
        if (dynamic_cast<const TMBTransactionObject*>(&object)) {
            int64_t index = indexer(object);
            if (index < 0) return false;
            tagged(TagObject, 1);
            into.writeUnsigned(static_cast<uint64_t>(index));
            return true;
        }
        Encoder encoder;
        {
            // The encoder is copied under the lock and called after its release. It is the
            // registrant's code and may itself register or encode, and locking this mutex twice on
            // one thread is undefined.
            Coders& c = coders();
            std::lock_guard lock(c.mutex);
            auto it = c.byName.find(object.className());
            if (it == c.byName.end()) return false;
            encoder = it->second.first;
        }
        tagged(TagCodedObject, 2);
        into.writeText(object.className());
        return encodeAtDepth(encoder(object), into, indexer, depth + 1);
    }
    }
    return false;
}

bool TMBTransactionValueCoding::decode(const TMBCBORReader::Item& from, TMBValue& into, const ObjectResolver& resolver) {
    return decodeAtDepth(from, into, resolver, 0);
}

bool TMBTransactionValueCoding::decode(const Json& from, TMBValue& into, const ObjectResolver& resolver) {
    const std::vector<uint8_t> bytes = Json::to_cbor(from);
    TMBCBORReader reader(bytes);
    // Each value level takes up to two nested CBOR arrays, the pair and its payload, so the 49
    // levels from 0 to 48 need a limit of 2 * 49 = 98.
    return reader.check(2 * (maximumDepth + 1)) && decode(reader.root(), into, resolver);
}

bool TMBTransactionValueCoding::decodeAtDepth(const TMBCBORReader::Item& from, TMBValue& into, const ObjectResolver& resolver, int depth) {
    // The result is assigned just before each successful return, so a failed decode leaves it
    // unchanged even when some nested elements were already read.
    if (depth > maximumDepth) return false;
    switch (from.kind()) {
    case Kind::Boolean: into = TMBValue(from.booleanValue()); return true;
    // CBOR does not record that a non-negative integer was signed, so a signed 5 comes back as an
    // unsigned 5.
    case Kind::Unsigned: into = TMBValue(static_cast<unsigned long long>(from.unsignedValue())); return true;
    case Kind::Negative: into = TMBValue(static_cast<long long>(from.signedValue())); return true;
    case Kind::Float: into = TMBValue(from.numberValue()); return true;
    case Kind::Text: {
        std::string joined;
        into = TMBValue(std::string(from.stringValue(joined)));
        return true;
    }
    case Kind::Bytes: into = TMBValue(from.bytesValue()); return true;
    // Arrays are never plain values here: each one must be a [tag, payload] pair, so even an array
    // value arrives wrapped in one.
    case Kind::Array: break;
    default: return false;
    }
    if (from.count() != 2) return false;
    Cursor pair(from);
    uint64_t tag = 0;
    if (!readUInt(pair.item(), UINT64_MAX, tag)) return false;
    pair.advance();
    const Item payload = pair.item();
    // The payload may still be of any kind at this point, so each case checks its kind or count
    // before it reads through p.
    Cursor p(payload);
    switch (tag) {
    case TagPoint:
    case TagSize: {
        float a = 0, b = 0;
        if (!hasPayloadOf(payload, 2) || !readFloat(p.item(), a)) return false;
        p.advance();
        if (!readFloat(p.item(), b)) return false;
        into = tag == TagPoint ? TMBValue(TMBPoint{a, b}) : TMBValue(TMBSize{a, b});
        return true;
    }
    case TagRect: {
        float v[4];
        if (!hasPayloadOf(payload, 4)) return false;
        for (int i = 0; i < 4; ++i, p.advance())
            if (!readFloat(p.item(), v[i])) return false;
        into = TMBValue(TMBRect{{v[0], v[1]}, {v[2], v[3]}});
        return true;
    }
    case TagRange:
    case TagRange64: {
        // The 32-bit form limits both numbers to UINT32_MAX, so the casts below cannot cut off
        // bits; a location of 4294967296 fails instead.
        uint64_t limit = tag == TagRange ? UINT32_MAX : UINT64_MAX, location = 0, length = 0;
        if (!hasPayloadOf(payload, 2) || !readUInt(p.item(), limit, location)) return false;
        p.advance();
        if (!readUInt(p.item(), limit, length)) return false;
        if (tag == TagRange) into = TMBValue(TMBRange{static_cast<uint32_t>(location), static_cast<uint32_t>(length)});
        else into = TMBValue(TMBRange64{location, length});
        return true;
    }
    case TagDate: {
        if (!hasPayloadOf(payload, 1) || !p.item().isNumber()) return false;
        into = TMBValue(TMBValue::Date{p.item().numberValue()});
        return true;
    }
    case TagIndexSet: {
        if (payload.kind() != Kind::Array) return false;
        TMBValue::IndexSet indexes;
        for (; !p.atEnd(); p.advance()) {
            uint64_t i = 0;
            if (!readUInt(p.item(), UINT64_MAX, i)) return false;
            indexes.insert(i);
        }
        into = TMBValue(std::move(indexes));
        return true;
    }
    case TagArray:
    case TagSet: {
        if (payload.kind() != Kind::Array) return false;
        TMBValue::Array elements;
        elements.reserve(payload.count());
        for (; !p.atEnd(); p.advance()) {
            TMBValue element;
            if (!decodeAtDepth(p.item(), element, resolver, depth + 1)) return false;
            elements.push_back(std::move(element));
        }
        // Elements that the set treats as equal merge here, so a decoded set may hold fewer
        // elements than the payload's count.
        if (tag == TagArray) into = TMBValue(std::move(elements));
        else into = TMBValue(TMBValue::Set(elements.begin(), elements.end()));
        return true;
    }
    case TagDictionary: {
        // The loop reads two items per turn, so an odd count such as 3 would leave the last key
        // without a value to advance to.
        if (payload.kind() != Kind::Array || payload.count() % 2 != 0) return false;
        TMBValue::Dictionary entries;
        for (; !p.atEnd(); p.advance()) {
            TMBValue key, value;
            if (!decodeAtDepth(p.item(), key, resolver, depth + 1)) return false;
            p.advance();
            if (!decodeAtDepth(p.item(), value, resolver, depth + 1)) return false;
            if (key.isObject() && dynamic_cast<TMBTransactionObject*>(key.objectPointer())) return false;
            // If a key occurs twice, the later value replaces the earlier one.
            entries[std::move(key)] = std::move(value);
        }
        into = TMBValue(std::move(entries));
        return true;
    }
    case TagObject: {
        uint64_t index = 0;
        if (!hasPayloadOf(payload, 1) || !readUInt(p.item(), UINT64_MAX, index)) return false;
        TMBRef<TMBObject> object = resolver(index);
        // An index the resolver does not know fails the whole value instead of leaving a null in
        // its place.
        if (!object) return false;
        into = TMBValue(object);
        return true;
    }
    case TagCodedObject: {
        if (!hasPayloadOf(payload, 2) || p.item().kind() != Kind::Text) return false;
        std::string joined;
        const std::string className(p.item().stringValue(joined));
        p.advance();
        Decoder decoder;
        {
            Coders& c = coders();
            std::lock_guard lock(c.mutex);
            auto it = c.byName.find(className);
            if (it == c.byName.end()) return false;
            decoder = it->second.second;
        }
        TMBValue plain;
        // The payload is decoded to a plain value first, so the decoder gets finished data and not
        // archive items; a null from it counts as failure.
        if (!decodeAtDepth(p.item(), plain, resolver, depth + 1)) return false;
        TMBRef<TMBObject> object = decoder(plain);
        if (!object) return false;
        into = TMBValue(object);
        return true;
    }
    default: return false;
    }
}
