/*
 * Implements the steps that all record kinds share and leaves the storage itself to the virtual
 * functions of each kind. The enter and cancel steps push the pairs they reach onto the walk's
 * pending list, so the object graph is followed through a queue instead of by recursion. A
 * non-owning record still records or reverts its own value but queues nothing. The value helpers
 * accept either twin of a pair and answer the one for the side asked for.
 */
#include "TMBTransactionProperty.h"

#include "TMBFailure.h"
#include "TMBKeyValueObserving.h"
#include "TMBTransactionCollectionViews.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectProperty.h"
#include "TMBTransactionObjectReference.h"
#include "TMBTransactionUndoAction.h"

// The ID is compared but not stamped here, so a pair reached twice before its visit is queued
// twice.
void TMBTransactionWalk::visit(const TMBValue& value) {
    if (!value.isObject()) return;
    auto* object = TMBto_transactionObject(value.objectPointer());
    if (!object) return;
    TMBTransactionObjectReference* reference = object->transactionObjectReference();
    if (reference->transactionID != transactionID) pending.push_back(reference);
}

TMBTransactionProperty::TMBTransactionProperty(TMBTransactionObjectReference& reference, const TMBTransactionPropertyDescription& description)
    : options_(description.propertyOptions() & ~TMBPropertyModified), reference_(&reference), description_(&description) {}

TMBTransactionProperty::~TMBTransactionProperty() { delete views_; }

TMBTransactionContext& TMBTransactionProperty::context() const { return *reference_->transactionContext(); }

void TMBTransactionProperty::enterTransaction(TMBTransactionUndoAction* undoAction, TMBTransactionUndoAction* independentAction,
                                              TMBTransactionWalk& walk) {
    // An independent record never goes into undoAction: with undoAction set and independentAction
    // null, the choice is null and no atom is added.
    bool independent = options_ & TMBPropertyIndependent;
    TMBTransactionUndoAction* action = undoAction && !independent ? undoAction : independentAction && independent ? independentAction : nullptr;
    bool modified = isModified();
    // The snapshot has to be taken while the committed side still holds the old value, so this
    // must run before commitMutation for the record.
    if (action && modified) action->addUndoAtom(TMBTransactionUndoAtom(this, committedSnapshot()));
    if (!isOwning()) return;
    // A modified record queues both sides, because an object dropped from the working value may be
    // reachable only through the committed one.
    if (modified) queueWorkingObjects(walk);
    queueCommittedObjects(walk);
}

void TMBTransactionProperty::cancelTransaction(TMBTransactionWalk& walk) {
    revertMutation();
    if (!isOwning()) return;
    queueCommittedObjects(walk);
}

void TMBTransactionProperty::willMutate() const {
    TMBKeyValueObserving::shared().willChangeValueForKey(*reference_->immutableObject(), propertyName());
}

void TMBTransactionProperty::postMutation() const {
    TMBKeyValueObserving::shared().didChangeValueForKey(*reference_->immutableObject(), propertyName());
}

void TMBTransactionProperty::clearValues() {
    immutableValue_ = TMBValue();
    mutableValue_ = TMBValue();
}

void TMBTransactionProperty::cutChildrenBackLinks() const {
    if (!description_->hasInverse()) return;
    // Both sides are walked, so a child already removed from the working value but still committed
    // is cut too. Children that lack the inverse property, or hold it in a record that is not a
    // TMBTransactionObjectProperty, are skipped.
    forEachRetainedValue([&](const TMBValue& value) {
        TMBTransactionObject* child = TMBto_transactionObject(value.objectPointer());
        if (!child) return;
        TMBTransactionObjectReference* childReference = child->transactionObjectReference();
        const int index = childReference->indexOfName(description_->inversePropertyName());
        if (index < 0) return;
        auto* link = dynamic_cast<TMBTransactionObjectProperty*>(&childReference->propertyAtIndex(static_cast<std::size_t>(index)));
        if (link) link->cutLinksTo(*reference_);
    });
}

TMBValue TMBTransactionProperty::mutableTwinOf(const TMBValue& value) {
    if (!value.isObject()) return value;
    auto* object = TMBto_transactionObject(value.objectPointer());
    return object ? TMBValue(object->mutableSelf()) : value;
}

TMBValue TMBTransactionProperty::immutableTwinOf(const TMBValue& value) {
    if (!value.isObject()) return value;
    auto* object = TMBto_transactionObject(value.objectPointer());
    return object ? TMBValue(object->immutableSelf()) : value;
}

// A committed value of an original as the copy holds it: the substituted copy for owned objects that
// were copied, the same object otherwise; on the working side as mutable twins.
TMBValue TMBTransactionProperty::substitutedValue(const TMBValue& value, bool owning, bool mutableSide) const {
    if (!value.isObject()) return value;
    auto* object = TMBto_transactionObject(value.objectPointer());
    if (!object) return value;
    if (owning) {
        const auto& substitutions = context().propertyValueSubstitutions();
        // The map is keyed by immutable twins, so a value naming either twin finds the copy;
        // without an entry the original object stays shared.
        auto it = substitutions.find(object->immutableSelf());
        if (it != substitutions.end()) object = it->second;
    }
    return TMBValue(mutableSide ? object->mutableSelf() : object->immutableSelf());
}
