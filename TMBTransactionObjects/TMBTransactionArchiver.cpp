#include "TMBTransactionArchiver.h"

#include <deque>
#include <unordered_map>

#include "TMBTransactionClassProperties.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionValueCoding.h"

using Json = TMBTransactionValueCoding::Json;

std::shared_ptr<const TMBValue::Bytes> TMBTransactionArchiver::archivedRootObject(const TMBTransactionRootObject& root) {
    TMBTransactionArchiver archiver;
    return archiver.archive(root);
}

namespace {
Json encodedDescription(const TMBTransactionPropertyDescription& d) {
    Json attributes = Json::object();
    for (const auto& [key, value] : d.propertyAttributes().dictionaryValue()) attributes[key.stringValue()] = value.stringValue();
    Json encoded = {{"propertyName", d.propertyName()}, {"propertyOptions", d.propertyOptions()}, {"propertyAttributes", attributes}};
    if (d.hasInverse()) encoded["inversePropertyName"] = d.inversePropertyName();
    return encoded;
}

Json encodedDescriptions(const TMBTransactionClass& objectClass) {
    Json list = Json::array();
    for (const auto& d : objectClass.properties().descriptions) list.push_back(encodedDescription(d));
    return list;
}
}  // namespace

std::shared_ptr<const TMBValue::Bytes> TMBTransactionArchiver::archive(const TMBTransactionRootObject& root) {
    TMBTransactionContext* context = root.transactionContext();
    Json descriptions = Json::object();

    // Object table: immutable twins in order of first sight, the root first.
    std::unordered_map<const TMBObject*, int64_t> indexes;
    std::deque<const TMBTransactionObject*> pending;
    std::unordered_map<std::string, int64_t> classIndexes;
    Json classes = Json::array(), objects = Json::array();
    auto indexer = [&](const TMBObject& object) -> int64_t {
        const auto& transactionObject = static_cast<const TMBTransactionObject&>(object);
        if (transactionObject.transactionContext() != context) return -1;
        const TMBTransactionObject* immutableTwin = transactionObject.immutableSelf();
        auto [it, added] = indexes.emplace(immutableTwin, static_cast<int64_t>(indexes.size()));
        if (added) pending.push_back(immutableTwin);
        return it->second;
    };
    indexer(*root.immutableSelf());
    while (!pending.empty() && !hasEncodingError_) {
        const TMBTransactionObject* object = pending.front();
        pending.pop_front();
        const std::string& className = object->objectTransactionClass().name();
        auto [classIt, newClass] = classIndexes.emplace(className, static_cast<int64_t>(classes.size()));
        if (newClass) {
            classes.push_back(className);
            descriptions[className] = encodedDescriptions(object->objectTransactionClass());
        }
        Json values = Json::object();
        TMBTransactionObjectReference* reference = object->transactionObjectReference();
        for (std::size_t i = 0; i < reference->propertyCount(); ++i) {
            const TMBTransactionProperty& record = reference->propertyAtIndex(i);
            if ((record.propertyOptions() & TMBPropertyTransient) || record.immutableValue().isNone()) continue;
            Json encoded;
            if (!TMBTransactionValueCoding::encode(record.immutableValue(), encoded, indexer)) {
                hasEncodingError_ = true;
                break;
            }
            values[record.propertyName()] = std::move(encoded);
        }
        objects.push_back(Json::array({classIt->second, std::move(values)}));
    }
    if (hasEncodingError_) return nullptr;
    Json archive = {
        {"transactionContext",
         {{"descriptionVersion", 2}, {"objectVersion", root.transactionObjectVersion()}, {"propertyDescriptions", std::move(descriptions)}}},
        {"rootObject", 0},
        {"classes", std::move(classes)},
        {"objects", std::move(objects)},
    };
    auto bytes = std::make_shared<TMBValue::Bytes>();
    Json::to_cbor(archive, *bytes);
    return bytes;
}
