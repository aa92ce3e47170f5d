#pragma once
// How stored values are written into and read from an archive (CBOR): strings, integers, floats,
// booleans and byte buffers as themselves, everything else as a tagged pair [tag, payload];
// transaction objects as indexes into the archive's object table; other objects through coders
// registered by class name. Reading checks every type, count and index and answers false on anything
// it cannot take (never throws). Values are written and read as CBOR directly; the JSON value model
// forms serve tools and tests that look at archives.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TMBCBORReader.h"
#include "TMBCBORWriter.h"
#include "TMBValue.h"

class TMBTransactionValueCoding {
public:
    using Json = nlohmann::json;
    // Object → its archive index (the encoder assigns indexes on first sight); -1 refuses the object.
    using ObjectIndexer = std::function<int64_t(const TMBObject& object)>;
    // Archive index → object (null for an index that does not exist).
    using ObjectResolver = std::function<TMBRef<TMBObject>(uint64_t index)>;

    // Plain (non-transaction) objects that can be archived: encode into plain values, decode back.
    using Encoder = std::function<TMBValue(const TMBObject& object)>;
    using Decoder = std::function<TMBRef<TMBObject>(const TMBValue& value)>;
    static void registerObjectCoder(const std::string& className, Encoder encode, Decoder decode);

    // False when the value holds something that cannot be archived (`into` then holds part of it).
    static bool encode(const TMBValue& value, TMBCBORWriter& into, const ObjectIndexer& indexer);
    // `from` is an item of a checked buffer.
    static bool decode(const TMBCBORReader::Item& from, TMBValue& into, const ObjectResolver& resolver);
    static bool encode(const TMBValue& value, Json& into, const ObjectIndexer& indexer);
    static bool decode(const Json& from, TMBValue& into, const ObjectResolver& resolver);

    // Values nest at most this deep in an archive.
    static constexpr int maximumDepth = 48;

private:
    static bool decodeAtDepth(const TMBCBORReader::Item& from, TMBValue& into, const ObjectResolver& resolver, int depth);
    static bool encodeAtDepth(const TMBValue& value, TMBCBORWriter& into, const ObjectIndexer& indexer, int depth);
    static bool encodeSetAtDepth(const TMBValue::Set& set, TMBCBORWriter& into, const ObjectIndexer& indexer, int depth);
    static bool encodeDictionaryAtDepth(const TMBValue::Dictionary& dictionary, TMBCBORWriter& into, const ObjectIndexer& indexer,
                                        int depth);
};
