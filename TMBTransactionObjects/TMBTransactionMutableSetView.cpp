/*
 * Passes set edits on a view to the property record, after checking that the owner is the mutable
 * twin and a transaction has begun. Reads go to the working members without those checks. Unlike
 * the array view, it does not consult the owner for operations of its own.
 */
#include "TMBTransactionMutableSetView.h"

#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionSetProperty.h"

TMBTransactionSetProperty& TMBTransactionMutableSetView::set() const {
    TMBto_checkWritable(*boundObject(), "TMBTransactionMutableSetView");
    return static_cast<TMBTransactionSetProperty&>(*property_);
}

std::size_t TMBTransactionMutableSetView::count() const { return property_->mutableValue().count(); }

TMBValue TMBTransactionMutableSetView::member(const TMBValue& object) const {
    return static_cast<TMBTransactionSetProperty&>(*property_).member(object, true);
}

TMBValue::Array TMBTransactionMutableSetView::allObjects() const {
    const TMBValue::Set& members = property_->mutableValue().setValue();
    // Builds a separate array, so the caller may change the set while walking the result.
    return TMBValue::Array(members.begin(), members.end());
}

void TMBTransactionMutableSetView::addObject(const TMBValue& object) { set().addMutableObject(object); }
void TMBTransactionMutableSetView::removeObject(const TMBValue& object) { set().removeMutableObject(object); }
void TMBTransactionMutableSetView::unionSet(const TMBValue& objects) { set().addMutableObjects(objects); }
void TMBTransactionMutableSetView::minusSet(const TMBValue& objects) { set().removeMutableObjects(objects); }
void TMBTransactionMutableSetView::intersectSet(const TMBValue& objects) { set().intersectMutableObjects(objects); }
// allObjects() copies the members first, so the removal does not walk the very set it is
// shrinking.
void TMBTransactionMutableSetView::removeAllObjects() { set().removeMutableObjects(TMBValue(allObjects())); }
