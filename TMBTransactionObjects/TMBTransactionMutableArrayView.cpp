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

void TMBTransactionMutableArrayView::insertObject(const TMBValue& object, std::size_t index) { array().insertMutableObject(object, index); }

void TMBTransactionMutableArrayView::insertObjects(const TMBValue::Array& objects, const TMBValue::IndexSet& indexes) {
    array().insertMutableObjects(objects, indexes);
}

void TMBTransactionMutableArrayView::removeObjectAtIndex(std::size_t index) { array().removeMutableObjectAtIndex(index); }

void TMBTransactionMutableArrayView::removeObjectsAtIndexes(const TMBValue::IndexSet& indexes) {
    array().removeMutableObjectsAtIndexes(indexes);
}

void TMBTransactionMutableArrayView::removeLastObject() {
    if (count() > 0) removeObjectAtIndex(count() - 1);
}

void TMBTransactionMutableArrayView::removeAllObjects() {
    TMBValue::IndexSet all;
    for (std::size_t i = 0; i < count(); ++i) all.insert(i);
    removeObjectsAtIndexes(all);
}

void TMBTransactionMutableArrayView::replaceObjectAtIndex(std::size_t index, const TMBValue& object) {
    array().replaceMutableObjectAtIndex(index, object);
}

void TMBTransactionMutableArrayView::replaceObjectsAtIndexes(const TMBValue::IndexSet& indexes, const TMBValue::Array& objects) {
    array().replaceMutableObjectsAtIndexes(indexes, objects);
}
