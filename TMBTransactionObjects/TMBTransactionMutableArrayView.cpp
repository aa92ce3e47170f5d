/*
 * Turns edits on a list view into operations on the owning object or its property record. Single
 * edits run the write checks and then go through the owner's list operations. Bulk edits are split
 * into single ones when the owner has operations of its own for the property, and otherwise go to
 * the record in one call. Reads skip the write checks.
 */
#include "TMBTransactionMutableArrayView.h"

#include "TMBTransactionArrayProperty.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"

TMBTransactionArrayProperty& TMBTransactionMutableArrayView::array() const {
    TMBto_checkWritable(*boundObject(), "TMBTransactionMutableArrayView");
    return static_cast<TMBTransactionArrayProperty&>(*property_);
}

const TMBValue::Array& TMBTransactionMutableArrayView::list() const { return property_->mutableValue().arrayValue(); }

TMBValue TMBTransactionMutableArrayView::objectAtIndex(std::size_t index) const {
    return static_cast<TMBTransactionArrayProperty&>(*property_).objectAtIndex(index, true);
}

bool TMBTransactionMutableArrayView::ownerHasOwnOperations() const {
    return boundObject()->hasOwnListOperations(property_->propertyName());
}

void TMBTransactionMutableArrayView::insertObject(const TMBValue& object, std::size_t index) {
    // Called only for its write checks; the returned record is not needed here.
    array();
    boundObject()->insertListObject(property_->propertyName(), object, index);
}

// Objects at indexes in ascending order, each index a position in the list as it grows.
void TMBTransactionMutableArrayView::insertObjects(const TMBValue::Array& objects, const TMBValue::IndexSet& indexes) {
    // Unequal sizes also go to the record, as the loop below pairs objects with indexes one to one
    // and could read past the end.
    if (!ownerHasOwnOperations() || objects.size() != indexes.size()) return array().insertMutableObjects(objects, indexes);
    std::size_t i = 0;
    // Inserting b and c at {1, 2} into [a, d] gives [a, b, d] and then [a, b, c, d].
    for (uint64_t index : indexes) insertObject(objects[i++], index);
}

void TMBTransactionMutableArrayView::removeObjectAtIndex(std::size_t index) {
    array();
    boundObject()->removeListObject(property_->propertyName(), index);
}

void TMBTransactionMutableArrayView::removeObjectsAtIndexes(const TMBValue::IndexSet& indexes) {
    // The last index in the set is the highest, so an out-of-range set is diverted here before any
    // single removal has happened.
    if (!ownerHasOwnOperations() || (!indexes.empty() && *indexes.rbegin() >= count())) return array().removeMutableObjectsAtIndexes(indexes);
    // Works from the highest index down so that removals do not shift those still to come: {1, 3}
    // on [a, b, c, d] takes d, then b, and leaves [a, c].
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) removeObjectAtIndex(*it);
}

void TMBTransactionMutableArrayView::removeLastObject() {
    // On an empty list this does nothing, so not even the write checks run.
    if (count() > 0) removeObjectAtIndex(count() - 1);
}

void TMBTransactionMutableArrayView::removeAllObjects() {
    TMBValue::IndexSet all;
    for (std::size_t i = 0; i < count(); ++i) all.insert(i);
    removeObjectsAtIndexes(all);
}

void TMBTransactionMutableArrayView::replaceObjectAtIndex(std::size_t index, const TMBValue& object) {
    array();
    boundObject()->replaceListObject(property_->propertyName(), index, object);
}

void TMBTransactionMutableArrayView::replaceObjectsAtIndexes(const TMBValue::IndexSet& indexes, const TMBValue::Array& objects) {
    if (!ownerHasOwnOperations() || objects.size() != indexes.size()) return array().replaceMutableObjectsAtIndexes(indexes, objects);
    std::size_t i = 0;
    for (uint64_t index : indexes) replaceObjectAtIndex(index, objects[i++]);
}
