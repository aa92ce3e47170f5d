/*
 * Turns the objects reachable from a root into one CBOR archive holding a class table, an object
 * table, the root's index and the property descriptions of the classes met. The object table grows
 * while it is walked: encoding an object's values calls the indexer, which appends objects not
 * seen before, and the walk ends when none are left. Values refer to objects by table index, so a
 * shared object is written once and a cycle ends by itself.
 */
#include "TMBTransactionArchiver.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "TMBCBORWriter.h"
#include "TMBTransactionClassProperties.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionValueCoding.h"

using Json = TMBTransactionValueCoding::Json;

// Each call uses a fresh archiver, so the caller sees an encoding error as a null result.
std::shared_ptr<const TMBValue::Bytes> TMBTransactionArchiver::archivedRootObject(const TMBTransactionRootObject& root) {
    TMBTransactionArchiver archiver;
    return archiver.archive(root);
}

namespace {
// The inner pairs each start with a string, which makes the JSON library build an object and not
// an array.
Json encodedDescription(const TMBTransactionPropertyDescription& d) {
    Json attributes = Json::object();
    for (const auto& [key, value] : d.propertyAttributes().dictionaryValue()) attributes[key.stringValue()] = value.stringValue();
    Json encoded = {{"propertyName", d.propertyName()}, {"propertyOptions", d.propertyOptions()}, {"propertyAttributes", attributes}};
    if (d.hasInverse()) encoded["inversePropertyName"] = d.inversePropertyName();
    return encoded;
}

// Keeps the descriptions in property index order, not in the name order used for object maps.
Json encodedDescriptions(const TMBTransactionClass& objectClass) {
    Json list = Json::array();
    for (const auto& d : objectClass.properties().descriptions) list.push_back(encodedDescription(d));
    return list;
}

// One class of the archive: its place in the class table and its property positions in the order of
// their names, the order of the keys of an object's map in the archive.
struct ArchivedClass {
    int64_t index = 0;
    std::vector<std::size_t> positionsByName;
};

// Sorts positions and not descriptions, because a position also selects the record and its span.
// Properties count, title, owner give 0, 2, 1.
ArchivedClass archivedClass(const TMBTransactionClassProperties& properties, int64_t index) {
    ArchivedClass archived{index, std::vector<std::size_t>(properties.descriptions.size())};
    std::iota(archived.positionsByName.begin(), archived.positionsByName.end(), std::size_t(0));
    std::sort(archived.positionsByName.begin(), archived.positionsByName.end(), [&](std::size_t a, std::size_t b) {
        return properties.descriptions[a].propertyName() < properties.descriptions[b].propertyName();
    });
    return archived;
}
}  // namespace

std::shared_ptr<const TMBValue::Bytes> TMBTransactionArchiver::archive(const TMBTransactionRootObject& root) {
    TMBTransactionContext* context = root.transactionContext();

    // Object table: immutable twins in order of first sight, the root first.
    std::unordered_map<const TMBObject*, int64_t> indexes;
    std::vector<const TMBTransactionObject*> table;
    // Both twins lead to the same immutable twin and so share one index. An object of another
    // context gets -1 and no place in the table. The cast is unchecked, so values may hold only
    // transaction objects.
    auto indexer = [&](const TMBObject& object) -> int64_t {
        const auto& transactionObject = static_cast<const TMBTransactionObject&>(object);
        if (transactionObject.transactionContext() != context) return -1;
        const TMBTransactionObject* immutableTwin = transactionObject.immutableSelf();
        auto [it, added] = indexes.emplace(immutableTwin, static_cast<int64_t>(table.size()));
        if (added) table.push_back(immutableTwin);
        return it->second;
    };
    // Puts the root at index 0, which the rootObject entry relies on.
    indexer(*root.immutableSelf());

    std::unordered_map<const TMBTransactionClassProperties*, ArchivedClass> archivedClasses;
    std::vector<const TMBTransactionClass*> classes;
    // Each object's values are encoded in the order of its properties (objects they hold take their
    // indexes in that order) and written as a map in the order of the names.
    TMBCBORWriter objects, values;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // of each property's value in `values`
    // Offset 0 is a real position, so a missing value needs a mark of its own.
    constexpr std::size_t absent = SIZE_MAX;
    // The size is read anew on each pass because encoding may append to the table; an index stays
    // valid when the vector reallocates.
    for (std::size_t next = 0; next < table.size(); ++next) {
        const TMBTransactionObject* object = table[next];
        TMBTransactionObjectReference* reference = object->transactionObjectReference();
        const TMBTransactionClassProperties& properties = reference->classProperties();
        auto [classIt, newClass] = archivedClasses.try_emplace(&properties);
        if (newClass) {
            classIt->second = archivedClass(properties, static_cast<int64_t>(classes.size()));
            classes.push_back(&object->objectTransactionClass());
        }
        values.clear();
        spans.assign(reference->propertyCount(), {absent, 0});
        std::size_t count = 0;
        for (std::size_t i = 0; i < reference->propertyCount(); ++i) {
            const TMBTransactionProperty& record = reference->propertyAtIndex(i);
            // Skipped properties are not counted, so the map head agrees with the pairs written.
            if ((record.propertyOptions() & TMBPropertyTransient) || record.immutableValue().isNone()) continue;
            const std::size_t begin = values.size();
            // One value that cannot be encoded abandons the whole archive.
            if (!TMBTransactionValueCoding::encode(record.immutableValue(), values, indexer)) {
                hasEncodingError_ = true;
                return nullptr;
            }
            spans[i] = {begin, values.size() - begin};
            ++count;
        }
        // The map head needs the count before any pair, which is why the values were encoded into
        // their own buffer first.
        objects.writeArrayHead(2);
        objects.writeUnsigned(static_cast<uint64_t>(classIt->second.index));
        objects.writeMapHead(count);
        for (std::size_t i : classIt->second.positionsByName) {
            if (spans[i].first == absent) continue;
            objects.writeText(properties.descriptions[i].propertyName());
            objects.writeEncoded(std::span(values.bytes()).subspan(spans[i].first, spans[i].second));
        }
    }

    Json descriptions = Json::object();
    for (const TMBTransactionClass* objectClass : classes) descriptions[objectClass->name()] = encodedDescriptions(*objectClass);
    const Json transactionContext = {
        {"descriptionVersion", 2}, {"objectVersion", root.transactionObjectVersion()}, {"propertyDescriptions", std::move(descriptions)}};
    const std::vector<uint8_t> encodedContext = Json::to_cbor(transactionContext);

    // The archive's map, its keys in order.
    TMBCBORWriter archive;
    // The sum is an estimate that spares regrowth; long class names may still cause a
    // reallocation.
    archive.reserve(objects.size() + encodedContext.size() + 64 * classes.size() + 64);
    // The count must match the number of keys written below.
    archive.writeMapHead(4);
    archive.writeText("classes");
    archive.writeArrayHead(classes.size());
    for (const TMBTransactionClass* objectClass : classes) archive.writeText(objectClass->name());
    archive.writeText("objects");
    archive.writeArrayHead(table.size());
    archive.writeEncoded(objects.bytes());
    archive.writeText("rootObject");
    archive.writeUnsigned(0);
    archive.writeText("transactionContext");
    archive.writeEncoded(encodedContext);
    return std::make_shared<const TMBValue::Bytes>(archive.takeBytes());
}
