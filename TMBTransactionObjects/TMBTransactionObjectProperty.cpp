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

// Stores a value; a twin of the tree's root is held without owning it (back-links to the root
// must not keep the tree alive).
void TMBTransactionObjectProperty::store(TMBValue& slot, uint32_t unownedFlag, const TMBValue& value) {
    if (storageFlags_ & unownedFlag) {
        slot.objectPointer()->retain();
        storageFlags_ &= ~unownedFlag;
    }
    slot = value;
    const TMBObject* object = slot.objectPointer();
    TMBTransactionRootObject* root = object ? context().mutableRootObject() : nullptr;
    if (root && (object == static_cast<const TMBObject*>(root) || object == static_cast<const TMBObject*>(root->immutableSelf()))) {
        object->release();
        storageFlags_ |= unownedFlag;
    }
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
    TMBValue old = mutableValue_;
    TMBto_validateAndRelinkChild(*this, old, false);
    setWorkingValue(value);
    markModified();
    TMBto_validateAndRelinkChild(*this, value, true);
    TMBKeyValueObserving& kvo = TMBKeyValueObserving::shared();
    const std::string& inverse = description.inversePropertyName();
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
    setWorkingValue(mutableTwinOf(immutableValue_));
    clearState();
}

void TMBTransactionObjectProperty::undoMutation(TMBValue& atomValue) {
    willMutate();
    setWorkingValue(mutableTwinOf(atomValue));
    TMBValue committed = immutableValue_;
    store(immutableValue_, CommittedUnowned, atomValue);
    atomValue = committed;
    clearState();
}

void TMBTransactionObjectProperty::forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const {
    if (immutableValue_.isObject()) body(immutableValue_);
}

void TMBTransactionObjectProperty::copyObjectsFromProperty(const TMBTransactionProperty& original) {
    bool owning = !(options_ & (TMBPropertyNonOwning | TMBPropertyNotCopied));
    setWorkingValue(substitutedValue(original.immutableValue(), owning, true));
    store(immutableValue_, CommittedUnowned, substitutedValue(original.immutableValue(), owning, false));
}

bool TMBTransactionObjectProperty::decodeWorkingValue(const TMBValue& value) {
    setWorkingValue(value);
    markModified();
    return true;
}

void TMBTransactionObjectProperty::clearValues() {
    if (storageFlags_ & WorkingUnowned) forget(mutableValue_);
    if (storageFlags_ & CommittedUnowned) forget(immutableValue_);
    storageFlags_ = 0;
    TMBTransactionProperty::clearValues();
}

void TMBTransactionObjectProperty::queueWorkingObjects(TMBTransactionWalk& walk) const { walk.visit(mutableValue_); }

void TMBTransactionObjectProperty::queueCommittedObjects(TMBTransactionWalk& walk) const { walk.visit(immutableValue_); }
