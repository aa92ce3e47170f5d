#include "TMBTransactionValueCoding.h"

#include <mutex>
#include <unordered_map>

#include "TMBTransactionObject.h"

namespace {

enum Tag : int {
    TagPoint = 2, TagSize = 3, TagRect = 4, TagRange = 5, TagRange64 = 6, TagDate = 7,
    TagIndexSet = 8, TagArray = 9, TagSet = 10, TagDictionary = 11, TagObject = 12, TagCodedObject = 13,
};

struct Coders {
    std::mutex mutex;
    std::unordered_map<std::string, std::pair<TMBTransactionValueCoding::Encoder, TMBTransactionValueCoding::Decoder>> byName;
};
Coders& coders() {
    static Coders c;
    return c;
}

using Json = TMBTransactionValueCoding::Json;

bool readFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = static_cast<float>(j.get<double>());
    return true;
}

bool readUInt(const Json& j, uint64_t limit, uint64_t& out) {
    if (!j.is_number_unsigned()) return false;
    out = j.get<uint64_t>();
    return out <= limit;
}

// The payload array of a tagged value with exactly `count` entries.
const Json* payloadOf(const Json& j, std::size_t count) {
    if (j.size() != 2 || !j[1].is_array() || j[1].size() != count) return nullptr;
    return &j[1];
}

}  // namespace

void TMBTransactionValueCoding::registerObjectCoder(const std::string& className, Encoder encode, Decoder decode) {
    Coders& c = coders();
    std::lock_guard lock(c.mutex);
    c.byName[className] = {std::move(encode), std::move(decode)};
}

bool TMBTransactionValueCoding::encode(const TMBValue& value, Json& into, const ObjectIndexer& indexer) {
    return encodeAtDepth(value, into, indexer, 0);
}

bool TMBTransactionValueCoding::encodeAtDepth(const TMBValue& value, Json& into, const ObjectIndexer& indexer, int depth) {
    if (depth > maximumDepth) return false;
    using Type = TMBValue::Type;
    auto tagged = [&](int tag, Json payload) { into = Json::array({tag, std::move(payload)}); };
    auto list = [&](auto begin, auto end, Json& out) {
        out = Json::array();
        for (auto it = begin; it != end; ++it) {
            Json element;
            if (!encodeAtDepth(*it, element, indexer, depth + 1)) return false;
            out.push_back(std::move(element));
        }
        return true;
    };
    switch (value.type()) {
    case Type::None: return false;
    case Type::Number: {
        const TMBValue::Number& n = *value.number();
        switch (n.kind) {
        case TMBValue::Number::Kind::Bool: into = n.s != 0; return true;
        case TMBValue::Number::Kind::Unsigned: into = n.u; return true;
        case TMBValue::Number::Kind::Floating: into = n.f; return true;
        case TMBValue::Number::Kind::Signed: into = n.s; return true;
        }
        return false;
    }
    case Type::String: into = value.stringValue(); return true;
    case Type::Data: into = Json::binary(value.dataValue()); return true;
    case Type::Point: tagged(TagPoint, Json::array({value.pointValue().x, value.pointValue().y})); return true;
    case Type::Size: tagged(TagSize, Json::array({value.sizeValue().width, value.sizeValue().height})); return true;
    case Type::Rect: {
        TMBRect r = value.rectValue();
        tagged(TagRect, Json::array({r.origin.x, r.origin.y, r.size.width, r.size.height}));
        return true;
    }
    case Type::Range: tagged(TagRange, Json::array({value.rangeValue().location, value.rangeValue().length})); return true;
    case Type::Range64: tagged(TagRange64, Json::array({value.range64Value().location, value.range64Value().length})); return true;
    case Type::Date: tagged(TagDate, Json::array({value.dateValue().secondsSince1970})); return true;
    case Type::IndexSet: {
        Json indexes = Json::array();
        for (uint64_t i : value.indexSetValue()) indexes.push_back(i);
        tagged(TagIndexSet, std::move(indexes));
        return true;
    }
    case Type::Array: {
        Json elements;
        if (!list(value.arrayValue().begin(), value.arrayValue().end(), elements)) return false;
        tagged(TagArray, std::move(elements));
        return true;
    }
    case Type::Set: {
        Json elements;
        if (!list(value.setValue().begin(), value.setValue().end(), elements)) return false;
        tagged(TagSet, std::move(elements));
        return true;
    }
    case Type::Dictionary: {
        Json entries = Json::array();
        for (const auto& [k, v] : value.dictionaryValue()) {
            Json key, item;
            if (!encodeAtDepth(k, key, indexer, depth + 1) || !encodeAtDepth(v, item, indexer, depth + 1)) return false;
            entries.push_back(std::move(key));
            entries.push_back(std::move(item));
        }
        tagged(TagDictionary, std::move(entries));
        return true;
    }
    case Type::Object: {
        const TMBObject& object = *value.objectPointer();
        if (dynamic_cast<const TMBTransactionObject*>(&object)) {
            int64_t index = indexer(object);
            if (index < 0) return false;
            tagged(TagObject, Json::array({index}));
            return true;
        }
        Encoder encoder;
        {
            Coders& c = coders();
            std::lock_guard lock(c.mutex);
            auto it = c.byName.find(object.className());
            if (it == c.byName.end()) return false;
            encoder = it->second.first;
        }
        Json payload;
        if (!encodeAtDepth(encoder(object), payload, indexer, depth + 1)) return false;
        tagged(TagCodedObject, Json::array({object.className(), std::move(payload)}));
        return true;
    }
    }
    return false;
}

bool TMBTransactionValueCoding::decode(const Json& from, TMBValue& into, const ObjectResolver& resolver) {
    return decodeAtDepth(from, into, resolver, 0);
}

bool TMBTransactionValueCoding::decodeAtDepth(const Json& from, TMBValue& into, const ObjectResolver& resolver, int depth) {
    if (depth > maximumDepth) return false;
    switch (from.type()) {
    case Json::value_t::boolean: into = TMBValue(from.get<bool>()); return true;
    case Json::value_t::number_unsigned: into = TMBValue(static_cast<unsigned long long>(from.get<uint64_t>())); return true;
    case Json::value_t::number_integer: into = TMBValue(static_cast<long long>(from.get<int64_t>())); return true;
    case Json::value_t::number_float: into = TMBValue(from.get<double>()); return true;
    case Json::value_t::string: into = TMBValue(from.get_ref<const std::string&>()); return true;
    case Json::value_t::binary: {
        const auto& bytes = from.get_binary();
        into = TMBValue(TMBValue::Bytes(bytes.begin(), bytes.end()));
        return true;
    }
    case Json::value_t::array: break;
    default: return false;
    }
    if (from.size() != 2 || !from[0].is_number_unsigned()) return false;
    uint64_t tag = from[0].get<uint64_t>();
    const Json& payload = from[1];
    const Json* p = nullptr;
    switch (tag) {
    case TagPoint:
    case TagSize: {
        float a = 0, b = 0;
        if (!(p = payloadOf(from, 2)) || !readFloat((*p)[0], a) || !readFloat((*p)[1], b)) return false;
        into = tag == TagPoint ? TMBValue(TMBPoint{a, b}) : TMBValue(TMBSize{a, b});
        return true;
    }
    case TagRect: {
        float v[4];
        if (!(p = payloadOf(from, 4))) return false;
        for (int i = 0; i < 4; ++i)
            if (!readFloat((*p)[i], v[i])) return false;
        into = TMBValue(TMBRect{{v[0], v[1]}, {v[2], v[3]}});
        return true;
    }
    case TagRange:
    case TagRange64: {
        uint64_t limit = tag == TagRange ? UINT32_MAX : UINT64_MAX, location = 0, length = 0;
        if (!(p = payloadOf(from, 2)) || !readUInt((*p)[0], limit, location) || !readUInt((*p)[1], limit, length)) return false;
        if (tag == TagRange) into = TMBValue(TMBRange{static_cast<uint32_t>(location), static_cast<uint32_t>(length)});
        else into = TMBValue(TMBRange64{location, length});
        return true;
    }
    case TagDate: {
        if (!(p = payloadOf(from, 1)) || !(*p)[0].is_number()) return false;
        into = TMBValue(TMBValue::Date{(*p)[0].get<double>()});
        return true;
    }
    case TagIndexSet: {
        if (!payload.is_array()) return false;
        TMBValue::IndexSet indexes;
        for (const Json& j : payload) {
            uint64_t i = 0;
            if (!readUInt(j, UINT64_MAX, i)) return false;
            indexes.insert(i);
        }
        into = TMBValue(std::move(indexes));
        return true;
    }
    case TagArray:
    case TagSet: {
        if (!payload.is_array()) return false;
        TMBValue::Array elements;
        elements.reserve(payload.size());
        for (const Json& j : payload) {
            TMBValue element;
            if (!decodeAtDepth(j, element, resolver, depth + 1)) return false;
            elements.push_back(std::move(element));
        }
        if (tag == TagArray) into = TMBValue(std::move(elements));
        else into = TMBValue(TMBValue::Set(elements.begin(), elements.end()));
        return true;
    }
    case TagDictionary: {
        if (!payload.is_array() || payload.size() % 2 != 0) return false;
        TMBValue::Dictionary entries;
        for (std::size_t i = 0; i < payload.size(); i += 2) {
            TMBValue key, value;
            if (!decodeAtDepth(payload[i], key, resolver, depth + 1) || !decodeAtDepth(payload[i + 1], value, resolver, depth + 1)) return false;
            if (key.isObject() && dynamic_cast<TMBTransactionObject*>(key.objectPointer())) return false;
            entries[std::move(key)] = std::move(value);
        }
        into = TMBValue(std::move(entries));
        return true;
    }
    case TagObject: {
        uint64_t index = 0;
        if (!(p = payloadOf(from, 1)) || !readUInt((*p)[0], UINT64_MAX, index)) return false;
        TMBRef<TMBObject> object = resolver(index);
        if (!object) return false;
        into = TMBValue(object);
        return true;
    }
    case TagCodedObject: {
        if (!(p = payloadOf(from, 2)) || !(*p)[0].is_string()) return false;
        Decoder decoder;
        {
            Coders& c = coders();
            std::lock_guard lock(c.mutex);
            auto it = c.byName.find((*p)[0].get<std::string>());
            if (it == c.byName.end()) return false;
            decoder = it->second.second;
        }
        TMBValue plain;
        if (!decodeAtDepth((*p)[1], plain, resolver, depth + 1)) return false;
        TMBRef<TMBObject> object = decoder(plain);
        if (!object) return false;
        into = TMBValue(object);
        return true;
    }
    default: return false;
    }
}
