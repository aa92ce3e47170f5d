#include "TMBTransactionUnarchiver.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "TMBShared.h"
#include "TMBTransactionCollectionProperty.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectProperty.h"
#include "TMBTransactionObjectsStrings.h"
#include "TMBTransactionValueCoding.h"

namespace {

using Item = TMBCBORReader::Item;
using Cursor = TMBCBORReader::Cursor;
using Kind = TMBCBORReader::Kind;

// Containers of the archive itself take five levels; values nest below them.
constexpr int nestingLimit = TMBTransactionValueCoding::maximumDepth + 8;

bool readUInt32(const Item& map, std::string_view key, uint32_t& out) {
    std::optional<Item> item = map.valueForKey(key);
    if (!item || item->kind() != Kind::Unsigned || item->unsignedValue() > UINT32_MAX) return false;
    out = static_cast<uint32_t>(item->unsignedValue());
    return true;
}

std::string textOf(const Item& item) {
    std::string joined;
    return std::string(item.stringValue(joined));
}

// A map's values by key, the last of equal keys counting.
std::map<std::string, Item> entriesByKey(const Item& map) {
    std::map<std::string, Item> entries;
    for (Cursor cursor(map); !cursor.atEnd(); cursor.advance()) {
        std::string key = textOf(cursor.item());
        cursor.advance();
        entries.insert_or_assign(std::move(key), cursor.item());
    }
    return entries;
}

}  // namespace

TMBRef<TMBTransactionRootObject> TMBTransactionUnarchiver::unarchivedRootObjectWithData(const TMBValue::Bytes& data, TMBErrorRef* error) {
    TMBTransactionUnarchiver unarchiver;
    if (!unarchiver.initForReadingWithData(data, error)) return {};
    return unarchiver.rootObject();
}

TMBTransactionContext* TMBTransactionUnarchiver::transactionContext() const { return root_ ? root_->transactionContext() : nullptr; }

bool TMBTransactionUnarchiver::initForReadingWithData(const TMBValue::Bytes& data, TMBErrorRef* error) {
    const auto& strings = TMBTransactionObjectsStrings::table();
    if (error) *error = TMBShared::appError(strings.text(TMBTransactionObjectsMessage::unreadableDocument));
    if (read(data)) return true;
    // A refused archive may hold any links between its objects, even the root in a collection of its
    // own tree: emptying every record first lets all of them go.
    for (const auto& object : objects_) object->transactionObjectReference()->clearAllProperties();
    objects_.clear();
    root_.reset();
    if (error) *error = TMBShared::appError(strings.text(hasVersionError_ ? TMBTransactionObjectsMessage::unreadableVersion : TMBTransactionObjectsMessage::unreadableDocument));
    return false;
}

bool TMBTransactionUnarchiver::fail(bool versionError) {
    (versionError ? hasVersionError_ : hasDecodingError_) = true;
    return false;
}

bool TMBTransactionUnarchiver::read(const TMBValue::Bytes& data) {
    if (data.empty() || data.size() > maximumArchiveSize) return fail(false);
    TMBCBORReader reader(data);
    if (!reader.check(nestingLimit) || reader.root().kind() != Kind::Map) return fail(false);
    const std::map<std::string, Item> archive = entriesByKey(reader.root());
    auto context = archive.find("transactionContext");
    auto rootIndex = archive.find("rootObject");
    auto classes = archive.find("classes");
    auto objects = archive.find("objects");
    if (context == archive.end() || context->second.kind() != Kind::Map) return fail(false);
    if (!readContext(context->second)) return false;
    if (rootIndex == archive.end() || rootIndex->second.kind() != Kind::Unsigned || rootIndex->second.unsignedValue() != 0) return fail(false);
    if (classes == archive.end() || objects == archive.end() || classes->second.kind() != Kind::Array || objects->second.kind() != Kind::Array)
        return fail(false);
    std::vector<Item> savedValues;
    if (!createObjects(classes->second, objects->second, savedValues) || !checkCompatibility() || !decodeValues(savedValues) ||
        !checkParentLinks())
        return false;
    holdBackLinksWithoutOwning();
    for (const auto& object : objects_)
        if (!object->acceptsDecodedValues()) return fail(false);
    for (const auto& object : objects_) object->immutableSelf()->init();
    if (!root_->acceptsArchiveVersion(objectVersion_)) return fail(true);
    return true;
}

bool TMBTransactionUnarchiver::readContext(const Item& context) {
    uint32_t descriptionVersion = 0;
    if (!readUInt32(context, "descriptionVersion", descriptionVersion) || descriptionVersion != 2) {
        std::optional<Item> version = context.valueForKey("descriptionVersion");
        return fail(version && version->isNumber());
    }
    if (!readUInt32(context, "objectVersion", objectVersion_)) return fail(false);
    std::optional<Item> descriptions = context.valueForKey("propertyDescriptions");
    if (!descriptions || descriptions->kind() != Kind::Map) return fail(false);
    for (const auto& [className, list] : entriesByKey(*descriptions)) {
        if (list.kind() != Kind::Array) return fail(false);
        std::vector<SavedDescription>& saved = saved_[className];
        for (Cursor cursor(list); !cursor.atEnd(); cursor.advance()) {
            const Item d = cursor.item();
            if (d.kind() != Kind::Map) return fail(false);
            std::optional<Item> name = d.valueForKey("propertyName");
            std::optional<Item> attributes = d.valueForKey("propertyAttributes");
            if (!name || name->kind() != Kind::Text || !attributes || attributes->kind() != Kind::Map) return fail(false);
            SavedDescription description{textOf(*name), 0, {}, TMBValue(TMBValue::Dictionary{})};
            for (const auto& [key, value] : entriesByKey(*attributes)) {
                if (value.kind() != Kind::Text) return fail(false);
                description.attributes.set(TMBValue(key), TMBValue(textOf(value)));
            }
            if (d.valueForKey("propertyOptions") && !readUInt32(d, "propertyOptions", description.options)) return fail(false);
            std::optional<Item> inverse = d.valueForKey("inversePropertyName");
            if (inverse) {
                if (inverse->kind() != Kind::Text) return fail(false);
                description.inverse = textOf(*inverse);
            }
            saved.push_back(std::move(description));
        }
    }
    return true;
}

// Creates the pair of every object of the table (the root first, in a new context); known, concrete
// classes only, and only the first object may be a root.
bool TMBTransactionUnarchiver::createObjects(const Item& classes, const Item& objects, std::vector<Item>& savedValues) {
    const std::size_t count = objects.count();
    if (count == 0) return fail(false);
    std::vector<const TMBTransactionClass*> known;
    const TMBTransactionClass& rootClass = TMBTransactionRootObject::transactionClass();
    std::string joined;
    for (Cursor cursor(classes); !cursor.atEnd(); cursor.advance()) {
        if (cursor.item().kind() != Kind::Text) return fail(false);
        const TMBTransactionClass* c = TMBTransactionClass::classNamed(cursor.item().stringValue(joined));
        if (!c || !c->isConcrete()) return fail(false);
        known.push_back(c);
    }
    objects_.reserve(count);
    savedValues.reserve(count);
    std::size_t i = 0;
    for (Cursor cursor(objects); !cursor.atEnd(); cursor.advance(), ++i) {
        const Item entry = cursor.item();
        if (entry.kind() != Kind::Array || entry.count() != 2) return fail(false);
        Cursor field(entry);
        const Item classIndex = field.item();
        field.advance();
        const Item values = field.item();
        if (classIndex.kind() != Kind::Unsigned || values.kind() != Kind::Map || classIndex.unsignedValue() >= known.size()) return fail(false);
        const TMBTransactionClass& objectClass = *known[classIndex.unsignedValue()];
        if (objectClass.isSubclassOf(rootClass) != (i == 0)) return fail(false);
        TMBTransactionContext* context = root_ ? root_->transactionContext() : nullptr;
        TMBTransactionObject* object = TMBTransactionObject::makeTwinPair(objectClass, context, i == 0);
        objects_.emplace_back(object);
        savedValues.push_back(values);
        if (i == 0) {
            root_ = TMBRef<TMBTransactionRootObject>(static_cast<TMBTransactionRootObject*>(object));
            root_->transactionContext()->setArchivedObjectVersion(objectVersion_);
        }
    }
    return true;
}

// Saved and current descriptions of the same name must agree on kind and inverse (unless either is
// transient); properties that only one side has are accepted.
bool TMBTransactionUnarchiver::checkCompatibility() {
    std::set<const TMBTransactionClass*> checked;
    TMBTransactionContext* context = root_->transactionContext();
    for (const auto& object : objects_) {
        const TMBTransactionClass& objectClass = object->objectTransactionClass();
        if (!checked.insert(&objectClass).second) continue;
        auto saved = saved_.find(objectClass.name());
        if (saved == saved_.end()) continue;
        const TMBTransactionClassProperties& current = object->transactionObjectReference()->classProperties();
        TMBTransactionPropertyDescriptions archived;
        for (const SavedDescription& s : saved->second) {
            int index = current.indexOfName(s.name);
            const TMBValue& type = s.attributes[TMBValue("T")];
            TMBTransactionPropertyDescription description(s.name, nullptr, s.inverse, s.options, type.isString() ? type.stringValue() : std::string());
            description.setArchivedState(s.options, s.attributes);
            archived.push_back(description);
            if (index < 0) continue;
            const TMBTransactionPropertyDescription& now = current.descriptions[static_cast<std::size_t>(index)];
            if ((s.options | now.propertyOptions()) & TMBPropertyTransient) continue;
            if ((s.options & TMBPropertyKindMask) != (now.propertyOptions() & TMBPropertyKindMask) || s.inverse != now.inversePropertyName())
                return fail(true);
        }
        context->archivedPropertyDescriptions[objectClass.name()] = std::move(archived);
    }
    return true;
}

bool TMBTransactionUnarchiver::decodeValues(const std::vector<Item>& savedValues) {
    auto resolver = [this](uint64_t index) -> TMBRef<TMBObject> {
        if (index >= objects_.size()) return {};
        return TMBRef<TMBObject>(objects_[index].get());
    };
    std::vector<std::optional<Item>> saved;  // the value saved for each property of an object
    std::string joined;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        TMBTransactionObjectReference* reference = objects_[i]->transactionObjectReference();
        saved.assign(reference->propertyCount(), std::nullopt);
        for (Cursor cursor(savedValues[i]); !cursor.atEnd(); cursor.advance()) {
            const int index = reference->indexOfName(cursor.item().stringValue(joined));
            cursor.advance();
            if (index >= 0) saved[static_cast<std::size_t>(index)] = cursor.item();
        }
        for (std::size_t p = 0; p < reference->propertyCount(); ++p) {
            TMBTransactionProperty& record = reference->propertyAtIndex(p);
            if ((record.propertyOptions() & TMBPropertyTransient) || !saved[p]) continue;
            TMBValue value;
            if (!TMBTransactionValueCoding::decode(*saved[p], value, resolver) || !record.decodeWorkingValue(value)) return fail(false);
        }
    }
    return true;
}

namespace {
// The transaction objects a record's working value holds, into `held`.
void collectHeldObjects(const TMBTransactionProperty& record, std::vector<TMBTransactionObject*>& held) {
    held.clear();
    auto collect = [&](const TMBValue& v) {
        if (auto* o = dynamic_cast<TMBTransactionObject*>(v.objectPointer())) held.push_back(o);
    };
    if (auto* collection = dynamic_cast<const TMBTransactionCollectionProperty*>(&record)) collection->forEachElementOf(record.mutableValue(), collect);
    else collect(record.mutableValue());
}
// Whether every value of the record's working side (a to-one: its value, when it has one) is a
// transaction object.
bool holdsOnlyObjects(const TMBTransactionProperty& record) {
    bool onlyObjects = true;
    auto check = [&](const TMBValue& v) {
        if (!dynamic_cast<TMBTransactionObject*>(v.objectPointer())) onlyObjects = false;
    };
    if (auto* collection = dynamic_cast<const TMBTransactionCollectionProperty*>(&record)) collection->forEachElementOf(record.mutableValue(), check);
    else if (!record.mutableValue().isNone()) check(record.mutableValue());
    return onlyObjects;
}
}  // namespace

// The back-links must be those the owners' properties imply, so that later changes of the model never
// meet a link the archive made inconsistent. Every object held by a property with inverse X points
// back to its owner through a to-one X and is claimed once per X (a to-one whose X on the other side
// is a collection is itself a back-link and is checked from there); and every to-one X pointing at
// an object that has a property with inverse X that may hold it must be such a claimed link, unless
// it is itself an owner whose child pointed back (a content's `indexFile`, while the index's titles
// link back through their own `indexFile`); a link to an object whose property X could never hold
// it (a title's `movieObject`, where a movie object's command set links back) is no back-link.
bool TMBTransactionUnarchiver::checkParentLinks() {
    std::unordered_set<const TMBTransactionProperty*> claimed;  // the back-link records claimed by owners
    std::unordered_set<const TMBTransactionProperty*> owners;   // to-one owners whose child points back
    claimed.reserve(objects_.size());
    std::vector<TMBTransactionObject*> held;
    for (const auto& owner : objects_) {
        TMBTransactionObjectReference* reference = owner->transactionObjectReference();
        for (std::size_t p = 0; p < reference->propertyCount(); ++p) {
            const TMBTransactionProperty& record = reference->propertyAtIndex(p);
            const TMBTransactionPropertyDescription& d = record.propertyDescription();
            bool toOne = dynamic_cast<const TMBTransactionObjectProperty*>(&record) != nullptr;
            // A relation (a property with a value class or an inverse) holds transaction objects only.
            if ((d.valueClass() || d.hasInverse()) && !holdsOnlyObjects(record)) return fail(false);
            collectHeldObjects(record, held);
            for (TMBTransactionObject* child : held) {
                if (d.valueClass() && !child->objectTransactionClass().isSubclassOf(*d.valueClass())) return fail(false);
                // A collection would own the root: the tree could never go.
                if (!toOne && child == static_cast<TMBTransactionObject*>(root_.get())) return fail(false);
                if (!d.hasInverse()) continue;
                int index = child->transactionObjectReference()->indexOfName(d.inversePropertyName());
                if (index < 0) return fail(false);
                const TMBTransactionProperty& other = child->transactionObjectReference()->propertyAtIndex(static_cast<std::size_t>(index));
                auto* link = dynamic_cast<const TMBTransactionObjectProperty*>(&other);
                if (!link) {
                    if (toOne) continue;
                    return fail(false);
                }
                if (link->mutableValue().objectPointer() != owner.get()) return fail(false);
                const std::string& childInverse = link->propertyDescription().inversePropertyName();
                if (!childInverse.empty() && childInverse != d.propertyName()) return fail(false);
                if (!claimed.insert(link).second) return fail(false);
                if (toOne) owners.insert(&record);
                if (isBackLinkOf(*link, record)) backLinks_.push_back(const_cast<TMBTransactionObjectProperty*>(link));
            }
        }
    }
    // Per class: the inverse names of its properties, each with the classes the property may hold
    // (null: any).
    using HeldClasses = std::unordered_map<std::string, std::vector<const TMBTransactionClass*>>;
    std::unordered_map<const TMBTransactionClassProperties*, HeldClasses> inverseNames;
    auto inversesOf = [&](const TMBTransactionClassProperties& properties) -> const HeldClasses& {
        auto [it, added] = inverseNames.try_emplace(&properties);
        if (added)
            for (const auto& d : properties.descriptions)
                if (d.hasInverse()) it->second[d.inversePropertyName()].push_back(d.valueClass());
        return it->second;
    };
    for (const auto& child : objects_) {
        TMBTransactionObjectReference* reference = child->transactionObjectReference();
        const TMBTransactionClass& childClass = child->objectTransactionClass();
        for (std::size_t p = 0; p < reference->propertyCount(); ++p) {
            const TMBTransactionProperty& record = reference->propertyAtIndex(p);
            auto* target = dynamic_cast<TMBTransactionObject*>(record.mutableValue().objectPointer());
            if (!target || !dynamic_cast<const TMBTransactionObjectProperty*>(&record) || claimed.count(&record) || owners.count(&record))
                continue;
            const HeldClasses& inverses = inversesOf(target->transactionObjectReference()->classProperties());
            auto named = inverses.find(record.propertyName());
            if (named == inverses.end()) continue;
            for (const TMBTransactionClass* held : named->second)
                if (!held || childClass.isSubclassOf(*held)) return fail(false);
        }
    }
    return true;
}

// Which side of a claimed pair is the back-link: as the declarations tell for an edited tree (the
// child's side, or of two to-one properties that name each other the declared one).
bool TMBTransactionUnarchiver::isBackLinkOf(const TMBTransactionObjectProperty& link, const TMBTransactionProperty& ownerRecord) {
    return TMBto_isBackLinkOf(link.propertyDescription(), ownerRecord.propertyDescription());
}

// Every object of the table is still held here, so re-storing a link without owning it frees nothing.
void TMBTransactionUnarchiver::holdBackLinksWithoutOwning() {
    for (TMBTransactionObjectProperty* link : backLinks_) {
        const TMBValue owner = link->mutableValue();
        link->becomeBackLink();
        link->setWorkingValue(owner);
    }
    backLinks_.clear();
}
