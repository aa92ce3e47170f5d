/*
 * Edits and reads the members of a set property. An edit first works out which members enter or
 * leave, then updates the set, its links and the modified mark, and notifies last, when the record
 * is consistent again. Incremental edits that would change nothing stop early, while
 * setMutableValue replaces the whole set each time. The last functions walk, convert or copy whole
 * sets for the base class.
 */
#include "TMBTransactionSetProperty.h"

#include "TMBFailure.h"
#include "TMBTransactionMutableSetView.h"
#include "TMBTransactionSetProxy.h"

// None becomes an empty list, and a value that is neither set nor array a list of one. An array
// comes back with its duplicates and nones, so callers filter.
TMBValue::Array TMBTransactionSetProperty::membersOf(const TMBValue& objects) {
    if (objects.type() == TMBValue::Type::Set) return TMBValue::Array(objects.setValue().begin(), objects.setValue().end());
    if (objects.type() == TMBValue::Type::Array) return objects.arrayValue();
    if (objects.isNone()) return {};
    return {objects};
}

void TMBTransactionSetProperty::addMutableObject(const TMBValue& object) {
    if (object.isNone()) TMB_FAIL(storageClassName(), "addMutableObject:", "Cannot insert nil object");
    // Wrapped in an array so that an object which is itself an array or set enters as one member
    // instead of being expanded by membersOf.
    addMutableObjects(TMBValue(TMBValue::Array{object}));
}

void TMBTransactionSetProperty::addMutableObjects(const TMBValue& objects) {
    const TMBValue::Set& members = mutableValue_.setValue();
    TMBValue::Array entering;
    TMBValue::Set seen;
    for (const TMBValue& v : membersOf(objects)) {
        if (v.isNone()) TMB_FAIL(storageClassName(), "addMutableObjects:", "Cannot insert nil object");
        // With members {A}, adding [A, B, B] leaves entering as [B]: A is already present and seen
        // drops the second B.
        if (!members.count(v) && seen.insert(v).second) entering.push_back(v);
    }
    if (entering.empty()) return;
    TMBValue::Set& set = mutableValue_.mutableSet();
    set.insert(entering.begin(), entering.end());
    markModified();
    linkEntering(entering);
    notifyChanged({}, entering);
}

void TMBTransactionSetProperty::removeMembers(const TMBValue::Array& leaving) {
    if (leaving.empty()) return;
    // Links are undone while the members are still in the set; leaving is a separate array, so the
    // erasing below does not disturb it.
    unlinkLeaving(leaving);
    TMBValue::Set& set = mutableValue_.mutableSet();
    for (const TMBValue& v : leaving) set.erase(v);
    markModified();
    notifyChanged(leaving, {});
}

void TMBTransactionSetProperty::removeMutableObject(const TMBValue& object) { removeMutableObjects(TMBValue(TMBValue::Array{object})); }

void TMBTransactionSetProperty::removeMutableObjects(const TMBValue& objects) {
    const TMBValue::Set& members = mutableValue_.setValue();
    TMBValue::Array leaving;
    TMBValue::Set seen;
    for (const TMBValue& v : membersOf(objects)) {
        auto it = members.find(v);
        // Collects the stored member rather than the equal argument, once each: members {A, B} and
        // request [B, B, C] give [B].
        if (it != members.end() && seen.insert(*it).second) leaving.push_back(*it);
    }
    removeMembers(leaving);
}

void TMBTransactionSetProperty::intersectMutableObjects(const TMBValue& objects) {
    TMBValue::Array kept = membersOf(objects);
    // None or an empty collection makes keep empty, so every member leaves.
    TMBValue::Set keep(kept.begin(), kept.end());
    TMBValue::Array leaving;
    for (const TMBValue& v : mutableValue_.setValue())
        if (!keep.count(v)) leaving.push_back(v);
    removeMembers(leaving);
}

void TMBTransactionSetProperty::setMutableValue(const TMBValue& value) {
    TMBValue::Array incoming = membersOf(value);
    for (const TMBValue& v : incoming)
        if (v.isNone()) TMB_FAIL(storageClassName(), "setMutableValue:", "Cannot insert nil object");
    TMBValue::Set newSet(incoming.begin(), incoming.end());
    TMBValue::Array entering(newSet.begin(), newSet.end());
    // Copied before the set is replaced, because unlinking and the notification both need the old
    // members. Going from {A, B} to {B, C} unlinks A and B, then links B and C, so B is relinked.
    TMBValue::Array old(mutableValue_.setValue().begin(), mutableValue_.setValue().end());
    unlinkLeaving(old);
    mutableValue_.mutableSet() = std::move(newSet);
    markModified();
    linkEntering(entering);
    notifyChanged(old, entering);
}

TMBValue TMBTransactionSetProperty::member(const TMBValue& object, bool isMutable) const {
    const TMBValue::Set& members = setFromMutability(isMutable);
    auto it = members.find(object);
    return it == members.end() ? TMBValue() : *it;
}

TMBRef<TMBObject> TMBTransactionSetProperty::immutableProxyForValue(bool isMutable) {
    return TMBTransactionSetProxy::proxyForProperty(*this, isMutable);
}

TMBRef<TMBObject> TMBTransactionSetProperty::mutatorProxy() { return TMBMake<TMBTransactionMutableSetView>(*this); }

void TMBTransactionSetProperty::transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const {
    TMBValue::Set converted;
    converted.reserve(from.setValue().size());
    // A positive twinSide stores mutable twins, a negative one immutable twins, and zero the
    // values as they are. The result is built aside, so the target changes only once it is
    // complete.
    for (const TMBValue& v : from.setValue()) converted.insert(twinSide > 0 ? mutableTwinOf(v) : twinSide < 0 ? immutableTwinOf(v) : v);
    to = TMBValue(std::move(converted));
}

void TMBTransactionSetProperty::forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const {
    for (const TMBValue& v : collection.setValue()) body(v);
}

TMBValue TMBTransactionSetProperty::copyCollection(const TMBValue& original, bool owning, bool mutableSide) const {
    TMBValue::Set copy;
    for (const TMBValue& v : original.setValue()) copy.insert(substitutedValue(v, owning, mutableSide));
    return TMBValue(std::move(copy));
}
