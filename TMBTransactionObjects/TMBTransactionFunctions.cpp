/*
 * Finds a property's storage record by name and keeps both ends of an inverse pair in step. A
 * lookup turns the name into an index, through a small per-thread cache, and the index into a
 * record held by the object's reference. When a value enters or leaves an owner's property,
 * TMBto_validateAndRelinkChild checks it and passes the child's inverse record to
 * TMBto_relinkParentProperty, which stores the owner there or clears it. The child's link is
 * written only after the checks have passed.
 */
#include "TMBTransactionFunctions.h"

#include <array>
#include <cstdint>

#include "TMBFailure.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectProperty.h"

namespace {
constexpr const char* library = "TMBTransactionObjects";

TMBTransactionProperty* recordAt(const TMBTransactionObject& object, int index) {
    // An unknown name arrives as a negative index and becomes null, so each caller raises its own
    // message; 0 is a valid index.
    return index < 0 ? nullptr : &object.transactionObjectReference()->propertyAtIndex(static_cast<std::size_t>(index));
}

// One remembered name lookup: the class's descriptions, the name's characters and the index found.
struct NameEntry {
    const TMBTransactionClassProperties* properties = nullptr;
    // Compared as an address and never dereferenced, because the caller's characters may be gone
    // by the next lookup.
    const char* name = nullptr;
    std::size_t length = 0;
    int index = -1;
};
constexpr std::size_t nameCacheSize = 64;  // slots chosen by the top six bits of a hash

// The index of a property by name. Callers pass the same few names (literals, description names) over
// and over: a per-thread cache answers them after checking that the remembered record has that name.
int indexOfName(const TMBTransactionObject& object, std::string_view name) {
    thread_local std::array<NameEntry, nameCacheSize> cache;
    const TMBTransactionClassProperties& properties = object.transactionObjectReference()->classProperties();
    // The key mixes addresses and the length, not the characters, so equal text at two addresses
    // may occupy two slots.
    const auto key = (static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(&properties)) * 31) ^
                     static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(name.data())) ^ name.size();
    // Shifting the 64-bit product right by 58 leaves 0 to 63, so the shift and nameCacheSize must
    // change together; 128 slots would need 57. Names that share a slot just replace each other.
    NameEntry& entry = cache[(key * 0x9E3779B97F4A7C15u) >> 58];
    // The entry may be left from descriptions since freed and another set made at the same address:
    // only an index inside these descriptions whose record has this very name is taken.
    if (entry.properties == &properties && entry.name == name.data() && entry.length == name.size() &&
        static_cast<std::size_t>(entry.index) < properties.descriptions.size() &&
        properties.descriptions[static_cast<std::size_t>(entry.index)].propertyName() == name)
        return entry.index;
    const int index = properties.indexOfName(name);
    // Misses are not remembered, so an unknown name takes the full lookup each time and a filled
    // entry never holds a negative index.
    if (index >= 0) entry = {&properties, name.data(), name.size(), index};
    return index;
}
}  // namespace

TMBTransactionObject* TMBto_transactionObject(const TMBObject* object) { return object && object->isTransactionObject() ? static_cast<TMBTransactionObject*>(const_cast<TMBObject*>(object)) : nullptr; }

void TMBto_checkWritable(const TMBTransactionObject& object, const char* function) {
    // Tested before the transaction, so an immutable twin reports this message whether or not a
    // transaction is open.
    if (!object.isMutable())
        TMBFailure::raiseInFunction(library, function, __LINE__, "Cannot change primitive property from immutable object");
    if (!object.transactionContext()->hasAnyTransactionBegun())
        TMBFailure::raiseInFunction(library, function, __LINE__, "Cannot change primitive property outside transaction");
}

std::pair<TMBTransactionProperty*, bool> TMBto_keyPropertyOfObject(const TMBTransactionObject& object, std::string_view propertyName) {
    TMBTransactionProperty* p = recordAt(object, indexOfName(object, propertyName));
    if (!p) TMB_FAIL_FUNCTION(library, "No primitive property for key");
    return {p, object.isMutable()};
}

std::pair<TMBTransactionProperty*, bool> TMBto_keyPropertyOfMutableObject(const TMBTransactionObject& object, std::string_view propertyName) {
    // Runs ahead of the lookup, so a write to an unknown name on the immutable twin fails as a
    // write, not as a missing key. It also justifies the constant true returned below.
    TMBto_checkWritable(object, __func__);
    TMBTransactionProperty* p = recordAt(object, indexOfName(object, propertyName));
    if (!p) TMB_FAIL_FUNCTION(library, "No primitive property for key");
    return {p, true};
}

void TMBto_validateAndRelinkChild(TMBTransactionProperty& property, const TMBValue& value, bool linking) {
    if (value.isNone()) return;
    const TMBTransactionPropertyDescription& description = property.propertyDescription();
    TMBTransactionObject* child = TMBto_transactionObject(value.objectPointer());
    // When the description names a value class, a value that is no transaction object fails too,
    // since child is null then. A value on its way out skips this test.
    if (linking && description.valueClass() && !(child && child->objectTransactionClass().isSubclassOf(*description.valueClass())))
        TMB_FAIL_FUNCTION(library, "Cannot use object of wrong class for property");
    if (!child) return;
    if (linking) {
        if (child->transactionContext() != property.objectReference().transactionContext())
            TMB_FAIL_FUNCTION(library, "Cannot use transaction object with different transaction context");
        // Comes before the inverse test, so it holds for properties without an inverse as well.
        if (!child->isMutable()) TMB_FAIL_FUNCTION(library, "Cannot use immutable object for mutable property value");
    }
    if (!description.hasInverse()) return;
    // Raises for unlinking as well as linking; setting none returned at the top and does not get
    // here.
    if (description.isDeclaredBackLink()) TMB_FAIL_FUNCTION(library, "Cannot set back-link property; the owner's property links it");
    TMBto_checkWritable(*child, __func__);
    TMBTransactionProperty* childProperty = recordAt(*child, indexOfName(*child, description.inversePropertyName()));
    if (!childProperty) TMB_FAIL_FUNCTION(library, "Child object does not have parent property");
    TMBto_relinkParentProperty(*childProperty, property, linking);
}

void TMBto_relinkParentProperty(TMBTransactionProperty& childProperty, TMBTransactionProperty& ownerProperty, bool linking) {
    // The static_cast below relies on this test, which turns away records with any collection kind
    // bit set.
    if (childProperty.propertyOptions() & TMBPropertyKindMask)
        TMB_FAIL_FUNCTION(library, "Child object cannot have collection as parent property");
    auto* parentLink = static_cast<TMBTransactionObjectProperty*>(&childProperty);
    const std::string& childInverse = childProperty.propertyDescription().inversePropertyName();
    // A child property that names no inverse is accepted, so the pair may be declared from the
    // owner's side alone.
    if (!childInverse.empty() && childInverse != ownerProperty.propertyName())
        TMB_FAIL_FUNCTION(library, "Child object inverse does not match parent property name");
    if (!TMBto_isBackLinkOf(childProperty.propertyDescription(), ownerProperty.propertyDescription()))
        TMB_FAIL_FUNCTION(library, "Neither of two to-one properties that name each other is declared the back-link");
    TMBTransactionObject* owner = ownerProperty.objectReference().mutableObject();
    const TMBValue& current = parentLink->mutableValue();
    if (linking) {
        // To move a child, unlink it from its old owner first. Linking raises while any owner is
        // set, even this same one.
        if (!current.isNone()) TMB_FAIL_FUNCTION(library, "Cannot set parent object for child with parent already");
        // Must precede the store, so that the owner is stored under the back-link's non-owning
        // rule; two objects retaining each other would never be released.
        parentLink->becomeBackLink();
        parentLink->setWorkingValue(TMBValue(owner));
    } else {
        // Both sides of the comparison are mutable twins, because linking stored the pointer that
        // mutableObject() gives.
        if (current.objectPointer() != owner) TMB_FAIL_FUNCTION(library, "Cannot remove parent object of child with different parent");
        parentLink->setWorkingValue(TMBValue());
    }
    parentLink->markModified();
}

bool TMBto_isBackLinkOf(const TMBTransactionPropertyDescription& link, const TMBTransactionPropertyDescription& owner) {
    // Say to-one `a` names `b`. If `b` names nothing back, this answers true; if `b` names `a`,
    // the answer rests on the declaration of `b`.
    if (owner.isToMany() || link.inversePropertyName() != owner.propertyName()) return true;
    return link.isDeclaredBackLink();
}
