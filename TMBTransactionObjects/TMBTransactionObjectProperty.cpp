/*
 * Keeps one property's value in two slots, working and committed, and moves it between them: a set
 * writes the working slot, commit copies it to the committed slot as an immutable twin, revert
 * copies it back as a mutable twin, and undo exchanges the committed value with one kept by the
 * caller. These writes go through store(), which keeps a flag per slot saying whether the slot
 * holds a reference count. Code that empties a slot must look at that flag first, or it would
 * release an object the slot does not own.
 */
#include "TMBTransactionObjectProperty.h"

#include <initializer_list>
#include <new>

#include "TMBKeyValueObserving.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectReference.h"
#include "TMBTransactionRootObject.h"

namespace {
// Drops a value without releasing what it refers to (for values held without owning them).
void forget(TMBValue& slot) { new (&slot) TMBValue(); }
}  // namespace

TMBTransactionObjectProperty::~TMBTransactionObjectProperty() {
    if (storageFlags_ & WorkingUnowned) forget(mutableValue_);
    if (storageFlags_ & CommittedUnowned) forget(immutableValue_);
}

// Stores a value; a back-link and a twin of the tree's root are held without owning them (they must
// not keep their owner or the tree alive).
void TMBTransactionObjectProperty::store(TMBValue& slot, uint32_t unownedFlag, const TMBValue& value) {
    // Assigning over the slot releases its old object, so an unowned one is given a count first to
    // keep the balance. The flag is cleared with it, so a number or null stored next leaves the
    // slot in the plain owned state.
    if (storageFlags_ & unownedFlag) {
        slot.objectPointer()->retain();
        storageFlags_ &= ~unownedFlag;
    }
    slot = value;
    const TMBObject* object = slot.objectPointer();
    if (!object) return;
    if ((storageFlags_ & BackLink) && TMBto_transactionObject(object)) {
        stopOwning(slot, unownedFlag);
        return;
    }
    // Either twin of the root counts. Without a root nothing matches and the value stays owned.
    TMBTransactionRootObject* root = context().mutableRootObject();
    if (root && (object == static_cast<const TMBObject*>(root) || object == static_cast<const TMBObject*>(root->immutableSelf())))
        stopOwning(slot, unownedFlag);
}

// The caller still holds the value, so the release never frees it here.
void TMBTransactionObjectProperty::stopOwning(TMBValue& slot, uint32_t unownedFlag) {
    slot.objectPointer()->release();
    storageFlags_ |= unownedFlag;
}

// Sets the mark alone: values already in the slots keep their ownership until the next store, so
// call this before storing the owner.
void TMBTransactionObjectProperty::becomeBackLink() { storageFlags_ |= BackLink; }

void TMBTransactionObjectProperty::cutLinksTo(const TMBTransactionObjectReference& owner) {
    cutSlot(mutableValue_, WorkingUnowned, owner);
    cutSlot(immutableValue_, CommittedUnowned, owner);
}

// An owned slot is left as it is, even if it refers to the owner. Forgetting rather than assigning
// matters here, because the slot has no count to give back.
void TMBTransactionObjectProperty::cutSlot(TMBValue& slot, uint32_t unownedFlag, const TMBTransactionObjectReference& owner) {
    if (!(storageFlags_ & unownedFlag)) return;
    const TMBObject* object = slot.objectPointer();
    if (object != static_cast<const TMBObject*>(owner.mutableObject()) && object != static_cast<const TMBObject*>(owner.immutableObject())) return;
    forget(slot);
    storageFlags_ &= ~unownedFlag;
}

// Each slot is judged by its own flag, so a child owned by both is reported twice, once as the
// working value and once as the committed one.
void TMBTransactionObjectProperty::forEachRetainedValue(const std::function<void(const TMBValue&)>& body) const {
    if (!(storageFlags_ & WorkingUnowned) && mutableValue_.isObject()) body(mutableValue_);
    if (!(storageFlags_ & CommittedUnowned) && immutableValue_.isObject()) body(immutableValue_);
}

void TMBTransactionObjectProperty::setWorkingValue(const TMBValue& value) { store(mutableValue_, WorkingUnowned, value); }

void TMBTransactionObjectProperty::setMutableValue(const TMBValue& value) {
    const TMBTransactionPropertyDescription& description = propertyDescription();
    if (!description.hasInverse()) {
        setWorkingValue(value);
        markModified();
        TMBto_validateAndRelinkChild(*this, value, true);
        return;
    }
    // The copy outlives the overwrite of the slot, since the old object is still needed for the
    // notifications below. The old value is passed on while the slot still holds it, the new one
    // after the slot has changed.
    TMBValue old = mutableValue_;
    TMBto_validateAndRelinkChild(*this, old, false);
    setWorkingValue(value);
    markModified();
    TMBto_validateAndRelinkChild(*this, value, true);
    TMBKeyValueObserving& kvo = TMBKeyValueObserving::shared();
    const std::string& inverse = description.inversePropertyName();
    // Both ends see their inverse property change. Going from null to B notifies B alone; going
    // from A to B notifies A, then B.
    for (const TMBValue* changed : std::initializer_list<const TMBValue*>{&old, &value}) {
        if (!changed->isObject()) continue;
        kvo.willChangeValueForKey(*changed->objectPointer(), inverse);
        kvo.didChangeValueForKey(*changed->objectPointer(), inverse);
    }
}

void TMBTransactionObjectProperty::commitMutation() {
    willMutate();
    store(immutableValue_, CommittedUnowned, immutableTwinOf(mutableValue_));
    clearState();
}

void TMBTransactionObjectProperty::revertMutation() {
    if (!isModified()) return;
    // Goes through setWorkingValue(), so a revert does no relinking and sends no notifications
    // from here.
    setWorkingValue(mutableTwinOf(immutableValue_));
    clearState();
}

void TMBTransactionObjectProperty::undoMutation(TMBValue& atomValue) {
    willMutate();
    setWorkingValue(mutableTwinOf(atomValue));
    // The value that was committed goes back to the caller, so a second call with the same atom
    // reverses the first. With 5 committed and 3 in the atom, both slots become 3 and the atom 5;
    // the next call restores 5 and leaves 3.
    TMBValue committed = immutableValue_;
    store(immutableValue_, CommittedUnowned, atomValue);
    atomValue = committed;
    clearState();
}

void TMBTransactionObjectProperty::forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const {
    if (immutableValue_.isObject()) body(immutableValue_);
}

void TMBTransactionObjectProperty::copyObjectsFromProperty(const TMBTransactionProperty& original) {
    // Either option alone makes the copy non-owning, which also rules out the back-link case
    // below.
    bool owning = !(options_ & (TMBPropertyNonOwning | TMBPropertyNotCopied));
    // A back-link stays one when its owner is copied along; a link to an owner outside the copy
    // (the copied subtree's own parent) is owned, since that owner does not hold the copy.
    if (owning && static_cast<const TMBTransactionObjectProperty&>(original).isBackLink() && isSubstituted(original.immutableValue()))
        becomeBackLink();
    // Both slots are filled from the original's committed value, so its uncommitted changes are
    // not copied. The back-link mark has to be set by now, because store() reads it to decide on
    // ownership.
    setWorkingValue(substitutedValue(original.immutableValue(), owning, true));
    store(immutableValue_, CommittedUnowned, substitutedValue(original.immutableValue(), owning, false));
}

bool TMBTransactionObjectProperty::isSubstituted(const TMBValue& value) const {
    auto* object = TMBto_transactionObject(value.objectPointer());
    // The substitutions are keyed by immutable twins, so the lookup gives the same answer for
    // either twin.
    return object && context().propertyValueSubstitutions().count(object->immutableSelf());
}

bool TMBTransactionObjectProperty::decodeWorkingValue(const TMBValue& value) {
    // The committed slot is left alone; marking the record modified is what lets a later revert
    // see the decoded value as a change.
    setWorkingValue(value);
    markModified();
    return true;
}

void TMBTransactionObjectProperty::clearValues() {
    // Unowned slots are emptied before the base class clears the values. Resetting the flags also
    // removes the back-link mark.
    if (storageFlags_ & WorkingUnowned) forget(mutableValue_);
    if (storageFlags_ & CommittedUnowned) forget(immutableValue_);
    storageFlags_ = 0;
    TMBTransactionProperty::clearValues();
}

void TMBTransactionObjectProperty::queueWorkingObjects(TMBTransactionWalk& walk) const { walk.visit(mutableValue_); }

void TMBTransactionObjectProperty::queueCommittedObjects(TMBTransactionWalk& walk) const { walk.visit(immutableValue_); }
