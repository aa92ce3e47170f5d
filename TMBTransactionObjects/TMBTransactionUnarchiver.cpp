#include "TMBTransactionUnarchiver.h"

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

namespace {

using Json = TMBTransactionValueCoding::Json;

// Builds the JSON value model of a CBOR buffer, refusing nesting deeper than the limit before the
// parser descends into it.
class DepthLimitedBuilder {
public:
    explicit DepthLimitedBuilder(Json& result) : dom_(result, false) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t) { return ++depth_ <= limit && dom_.start_object(static_cast<std::size_t>(-1)); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t) { return ++depth_ <= limit && dom_.start_array(static_cast<std::size_t>(-1)); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        failed_ = true;
        return dom_.parse_error(position, token, ex);
    }
    bool failed() const { return failed_ || depth_ > limit; }

    // Containers of the archive itself take five levels; values nest below them.
    static constexpr int limit = TMBTransactionValueCoding::maximumDepth + 8;

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
    bool failed_ = false;
};

bool readUInt32(const Json& object, const char* key, uint32_t& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned() || it->get<uint64_t>() > UINT32_MAX) return false;
    out = static_cast<uint32_t>(it->get<uint64_t>());
    return true;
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
    Json archive;
    DepthLimitedBuilder builder(archive);
    bool parsed = Json::sax_parse(data.begin(), data.end(), &builder, nlohmann::json::input_format_t::cbor, true);
    if (!parsed || builder.failed() || !archive.is_object()) return fail(false);
    auto context = archive.find("transactionContext");
    auto rootIndex = archive.find("rootObject");
    auto classes = archive.find("classes");
    auto objects = archive.find("objects");
    if (context == archive.end() || !context->is_object()) return fail(false);
    if (!readContext(*context)) return false;
    if (rootIndex == archive.end() || !rootIndex->is_number_unsigned() || rootIndex->get<uint64_t>() != 0) return fail(false);
    if (classes == archive.end() || objects == archive.end() || !classes->is_array() || !objects->is_array()) return fail(false);
    if (!createObjects(*classes, *objects) || !checkCompatibility() || !decodeValues(*objects) || !checkParentLinks()) return false;
    holdBackLinksWithoutOwning();
    for (const auto& object : objects_)
        if (!object->acceptsDecodedValues()) return fail(false);
    for (const auto& object : objects_) object->immutableSelf()->init();
    if (!root_->acceptsArchiveVersion(objectVersion_)) return fail(true);
    return true;
}

bool TMBTransactionUnarchiver::readContext(const Json& context) {
    uint32_t descriptionVersion = 0;
    if (!readUInt32(context, "descriptionVersion", descriptionVersion) || descriptionVersion != 2) {
        bool present = context.contains("descriptionVersion") && context["descriptionVersion"].is_number();
        return fail(present);
    }
    if (!readUInt32(context, "objectVersion", objectVersion_)) return fail(false);
    auto descriptions = context.find("propertyDescriptions");
    if (descriptions == context.end() || !descriptions->is_object()) return fail(false);
    for (const auto& [className, list] : descriptions->items()) {
        if (!list.is_array()) return fail(false);
        std::vector<SavedDescription>& saved = saved_[className];
        for (const Json& d : list) {
            if (!d.is_object()) return fail(false);
            auto name = d.find("propertyName");
            auto attributes = d.find("propertyAttributes");
            if (name == d.end() || !name->is_string() || attributes == d.end() || !attributes->is_object()) return fail(false);
            SavedDescription description{name->get<std::string>(), 0, {}, TMBValue(TMBValue::Dictionary{})};
            for (const auto& [key, value] : attributes->items()) {
                if (!value.is_string()) return fail(false);
                description.attributes.set(TMBValue(key), TMBValue(value.get<std::string>()));
            }
            if (d.contains("propertyOptions") && !readUInt32(d, "propertyOptions", description.options)) return fail(false);
            auto inverse = d.find("inversePropertyName");
            if (inverse != d.end()) {
                if (!inverse->is_string()) return fail(false);
                description.inverse = inverse->get<std::string>();
            }
            saved.push_back(std::move(description));
        }
    }
    return true;
}

// Creates the pair of every object of the table (the root first, in a new context); known, concrete
// classes only, and only the first object may be a root.
bool TMBTransactionUnarchiver::createObjects(const Json& classes, const Json& objects) {
    if (objects.empty()) return fail(false);
    std::vector<const TMBTransactionClass*> known;
    const TMBTransactionClass& rootClass = TMBTransactionRootObject::transactionClass();
    for (const Json& name : classes) {
        if (!name.is_string()) return fail(false);
        const TMBTransactionClass* c = TMBTransactionClass::classNamed(name.get<std::string>());
        if (!c || !c->isConcrete()) return fail(false);
        known.push_back(c);
    }
    objects_.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Json& entry = objects[i];
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_unsigned() || !entry[1].is_object()) return fail(false);
        uint64_t classIndex = entry[0].get<uint64_t>();
        if (classIndex >= known.size()) return fail(false);
        const TMBTransactionClass& objectClass = *known[classIndex];
        if (objectClass.isSubclassOf(rootClass) != (i == 0)) return fail(false);
        TMBTransactionContext* context = root_ ? root_->transactionContext() : nullptr;
        TMBTransactionObject* object = TMBTransactionObject::makeTwinPair(objectClass, context, i == 0);
        objects_.emplace_back(object);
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

bool TMBTransactionUnarchiver::decodeValues(const Json& objects) {
    auto resolver = [this](uint64_t index) -> TMBRef<TMBObject> {
        if (index >= objects_.size()) return {};
        return TMBRef<TMBObject>(objects_[index].get());
    };
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        const Json& values = objects[i][1];
        TMBTransactionObjectReference* reference = objects_[i]->transactionObjectReference();
        for (std::size_t p = 0; p < reference->propertyCount(); ++p) {
            TMBTransactionProperty& record = reference->propertyAtIndex(p);
            if (record.propertyOptions() & TMBPropertyTransient) continue;
            auto saved = values.find(record.propertyName());
            if (saved == values.end()) continue;
            TMBValue value;
            if (!TMBTransactionValueCoding::decode(*saved, value, resolver) || !record.decodeWorkingValue(value)) return fail(false);
        }
    }
    return true;
}

namespace {
// The transaction objects a record's working value holds.
std::vector<TMBTransactionObject*> heldObjects(const TMBTransactionProperty& record) {
    std::vector<TMBTransactionObject*> held;
    auto collect = [&](const TMBValue& v) {
        if (auto* o = dynamic_cast<TMBTransactionObject*>(v.objectPointer())) held.push_back(o);
    };
    if (auto* collection = dynamic_cast<const TMBTransactionCollectionProperty*>(&record)) collection->forEachElementOf(record.mutableValue(), collect);
    else collect(record.mutableValue());
    return held;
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
    for (const auto& owner : objects_) {
        TMBTransactionObjectReference* reference = owner->transactionObjectReference();
        for (std::size_t p = 0; p < reference->propertyCount(); ++p) {
            const TMBTransactionProperty& record = reference->propertyAtIndex(p);
            const TMBTransactionPropertyDescription& d = record.propertyDescription();
            bool toOne = dynamic_cast<const TMBTransactionObjectProperty*>(&record) != nullptr;
            // A relation (a property with a value class or an inverse) holds transaction objects only.
            if ((d.valueClass() || d.hasInverse()) && !holdsOnlyObjects(record)) return fail(false);
            for (TMBTransactionObject* child : heldObjects(record)) {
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
