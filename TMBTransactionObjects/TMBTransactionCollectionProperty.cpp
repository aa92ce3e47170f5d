/*
 * Carries the working and committed collections of a to-many property through a transaction,
 * leaving the handling of elements to the subclass for each kind. Edits go to the working side;
 * commit brings them to the committed side, revert goes the other way, and undo exchanges the
 * committed side with a saved value. Commit and undo announce the difference before they touch the
 * committed side, and postMutation later sends the matching second half to observers. Views are
 * made on demand and remembered by plain pointer.
 */
#include "TMBTransactionCollectionProperty.h"

#include <initializer_list>

#include "TMBKeyValueObserving.h"
#include "TMBTransactionCollectionViews.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectReference.h"

namespace {
// One empty collection of each kind, shared by every record that holds nothing: collections are
// copied on write, so the first change of a record gives it a collection of its own. Never destroyed:
// trees held by static objects (a run loop's timers) are cleared after the statics of this file go.
const TMBValue& emptyCollectionOfKind(uint32_t options) {
    static const TMBValue* const emptyArray = new TMBValue(TMBValue::Array{});
    static const TMBValue* const emptySet = new TMBValue(TMBValue::Set{});
    static const TMBValue* const emptyDictionary = new TMBValue(TMBValue::Dictionary{});
    if (options & TMBPropertyArray) return *emptyArray;
    if (options & TMBPropertySet) return *emptySet;
    return *emptyDictionary;
}
}  // namespace

TMBTransactionCollectionProperty::TMBTransactionCollectionProperty(TMBTransactionObjectReference& reference,
                                                                   const TMBTransactionPropertyDescription& description)
    : TMBTransactionProperty(reference, description) {
    // The kind comes from the option bits because a virtual call in this constructor would not
    // reach the subclass's emptyCollectionValue().
    immutableValue_ = emptyCollectionOfKind(options_);
    mutableValue_ = emptyCollectionOfKind(options_);
}

TMBTransactionCollectionProperty::~TMBTransactionCollectionProperty() = default;


TMBValue TMBTransactionCollectionProperty::valueFromMutability(bool isMutable) {
    if (!views_) views_ = new TMBTransactionCollectionViews();
    TMBObject*& view = isMutable ? views_->mutableCollectionAccessor : views_->immutableCollectionAccessor;
    if (!view) {
        TMBRef<TMBObject> made = immutableProxyForValue(isMutable);
        view = made.get();
        // The remembered pointer does not keep the view alive, so the owning reference is what
        // goes back to the caller.
        return TMBValue(made);
    }
    return TMBValue(TMBRef<TMBObject>(view));
}

// Like valueFromMutability, but for the view that edits; there is one for the record, as only the
// working side can be edited.
TMBRef<TMBObject> TMBTransactionCollectionProperty::mutatorProxyValue() {
    if (!views_) views_ = new TMBTransactionCollectionViews();
    if (!views_->mutableCollectionMutator) {
        TMBRef<TMBObject> made = mutatorProxy();
        views_->mutableCollectionMutator = made.get();
        return made;
    }
    return TMBRef<TMBObject>(views_->mutableCollectionMutator);
}

void TMBTransactionCollectionProperty::announceChanges(const TMBValue& from, const TMBValue& to) {
    willMutate();
    TMBKeyValueObserving& kvo = TMBKeyValueObserving::shared();
    const TMBObject& object = *reference_->immutableObject();
    // The difference is worked out only when an observer wants it, which spares the comparison of
    // the two collections otherwise.
    if (!kvo.isObservedWithChanges(object, propertyName())) return;
    if (!views_) views_ = new TMBTransactionCollectionViews();
    // Kept for postMutation, which must report the same changes at a time when the old collection
    // has already been replaced.
    views_->pendingChanges = changesBetween(from, to);
    for (const TMBKeyValueChange& change : views_->pendingChanges) kvo.willChangeCollection(object, propertyName(), change);
}

void TMBTransactionCollectionProperty::postMutation() const {
    if (views_ && !views_->pendingChanges.empty()) {
        // The list is taken out and cleared before observers are called, so a callback that comes
        // back to this record does not find the changes still pending.
        std::vector<TMBKeyValueChange> changes = std::move(views_->pendingChanges);
        views_->pendingChanges.clear();
        for (const TMBKeyValueChange& change : changes)
            TMBKeyValueObserving::shared().didChangeCollection(*reference_->immutableObject(), propertyName(), change);
    }
    TMBTransactionProperty::postMutation();
}

// For kinds that do not work out a detailed difference. One default change is returned because an
// empty list would send observers nothing.
std::vector<TMBKeyValueChange> TMBTransactionCollectionProperty::changesBetween(const TMBValue&, const TMBValue&) const {
    return {TMBKeyValueChange{}};
}

void TMBTransactionCollectionProperty::commitMutation() {
    // Must come before the transfer, while the two sides still differ.
    announceChanges(immutableValue_, mutableValue_);
    transferMutableCollection(mutableValue_, immutableValue_);
    clearState();
}

void TMBTransactionCollectionProperty::revertMutation() {
    // An unmodified record has nothing to take back. Nothing is announced on revert either,
    // because the committed side stays the same.
    if (!isModified()) return;
    transferImmutableCollection(immutableValue_, mutableValue_);
    clearState();
}

// Exchanges the committed collection with atomValue, so a second call with the same value redoes
// the change. With [a, b] committed and [a] saved, [a] ends up committed and [a, b] saved.
void TMBTransactionCollectionProperty::undoMutation(TMBValue& atomValue) {
    announceChanges(immutableValue_, atomValue);
    // The saved collection goes to the working side first, which frees atomValue to take the
    // current committed one.
    transferImmutableCollection(atomValue, mutableValue_);
    TMBValue snapshot = emptyCollectionValue();
    // Must run before the committed side is overwritten below, or the state needed for a redo
    // would be lost.
    transferCollection(immutableValue_, snapshot);
    atomValue = snapshot;
    transferMutableCollection(mutableValue_, immutableValue_);
    clearState();
}

// The committed collection as it is: collections are copied on write, so later changes of the
// record never reach the snapshot.
TMBValue TMBTransactionCollectionProperty::committedSnapshot() const { return immutableValue_; }

void TMBTransactionCollectionProperty::forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const {
    forEachElement(immutableValue_, [&](const TMBValue& v) {
        if (v.isObject()) body(v);
    });
}

void TMBTransactionCollectionProperty::copyObjectsFromProperty(const TMBTransactionProperty& original) {
    // Either option alone, non-owning or not copied, turns owning off for the elements.
    bool owning = !(options_ & (TMBPropertyNonOwning | TMBPropertyNotCopied));
    // Both sides are built from the original's committed value, so its uncommitted edits are not
    // copied; the last argument tells the substitution which side it is for.
    mutableValue_ = copyCollection(original.immutableValue(), owning, true);
    immutableValue_ = copyCollection(original.immutableValue(), owning, false);
}

bool TMBTransactionCollectionProperty::decodeWorkingValue(const TMBValue& value) {
    // A value of the wrong kind is refused and the record stays untouched. An accepted one goes to
    // the working side only and is marked modified, so it still needs a commit.
    if (value.type() != emptyCollectionValue().type()) return false;
    mutableValue_ = value;
    markModified();
    return true;
}

void TMBTransactionCollectionProperty::clearValues() {
    mutableValue_ = emptyCollectionOfKind(options_);
    immutableValue_ = emptyCollectionOfKind(options_);
}

void TMBTransactionCollectionProperty::forEachRetainedValue(const std::function<void(const TMBValue&)>& body) const {
    // Both sides are walked because they can hold different elements; an object held by both is
    // passed to the body twice.
    for (const TMBValue* side : {&mutableValue_, &immutableValue_})
        forEachElement(*side, [&](const TMBValue& v) {
            if (v.isObject()) body(v);
        });
}

void TMBTransactionCollectionProperty::queueWorkingObjects(TMBTransactionWalk& walk) const {
    // Plain values are passed on too; unlike forEachRetainedValue, nothing is filtered here.
    forEachElement(mutableValue_, [&](const TMBValue& v) { walk.visit(v); });
}

void TMBTransactionCollectionProperty::queueCommittedObjects(TMBTransactionWalk& walk) const {
    forEachElement(immutableValue_, [&](const TMBValue& v) { walk.visit(v); });
}

void TMBTransactionCollectionProperty::unlinkLeaving(const TMBValue::Array& leaving) {
    // Without an inverse there is no link to take back from a leaving element.
    if (!propertyDescription().hasInverse()) return;
    for (const TMBValue& v : leaving) TMBto_validateAndRelinkChild(*this, v, false);
}

void TMBTransactionCollectionProperty::linkEntering(const TMBValue::Array& entering) {
    // Runs even without an inverse, unlike unlinkLeaving, so every entering value passes through
    // this call.
    for (const TMBValue& v : entering) TMBto_validateAndRelinkChild(*this, v, true);
}

// Tells observers of the elements that their inverse property may have changed. The array mutators
// call it last, when list and links are already in their new state, and an object in both lists is
// notified twice.
void TMBTransactionCollectionProperty::notifyChanged(const TMBValue::Array& leaving, const TMBValue::Array& entering) const {
    if (!propertyDescription().hasInverse()) return;
    TMBKeyValueObserving& kvo = TMBKeyValueObserving::shared();
    const std::string& inverse = propertyDescription().inversePropertyName();
    for (const TMBValue::Array* list : {&leaving, &entering})
        for (const TMBValue& v : *list) {
            // Plain values have no inverse property to observe.
            if (!v.isObject()) continue;
            kvo.willChangeValueForKey(*v.objectPointer(), inverse);
            kvo.didChangeValueForKey(*v.objectPointer(), inverse);
        }
}
