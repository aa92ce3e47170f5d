/*
 * Answers each read by going back to the array property for the side chosen at construction, so a
 * view that is kept shows later changes and is no snapshot. Single elements go through the
 * property's own bounds check, and the methods that return several elements build a new array.
 */
#include "TMBTransactionArrayProxy.h"

#include "TMBTransactionArrayProperty.h"

TMBTransactionArrayProxy::TMBTransactionArrayProxy(TMBTransactionArrayProperty& property, bool isMutable)
    : TMBTransactionCollectionView(property, isMutable) {}

TMBRef<TMBTransactionArrayProxy> TMBTransactionArrayProxy::proxyForProperty(TMBTransactionArrayProperty& property, bool isMutable) {
    return TMBRef<TMBTransactionArrayProxy>(new TMBTransactionArrayProxy(property, isMutable));
}

// The cast holds because the constructor accepts only an array property.
const TMBValue::Array& TMBTransactionArrayProxy::list() const {
    return static_cast<TMBTransactionArrayProperty&>(*property_).arrayFromMutability(isMutable_);
}

std::size_t TMBTransactionArrayProxy::count() const { return list().size(); }

TMBValue TMBTransactionArrayProxy::objectAtIndex(std::size_t index) const {
    return static_cast<TMBTransactionArrayProperty&>(*property_).objectAtIndex(index, isMutable_);
}

TMBValue::Array TMBTransactionArrayProxy::objectsAtIndexes(const TMBValue::IndexSet& indexes) const {
    TMBValue::Array result;
    for (uint64_t index : indexes) result.push_back(objectAtIndex(index));
    return result;
}

// Bounds are checked element by element through objectAtIndex, so a range of zero length gives an
// empty array whatever its location.
TMBValue::Array TMBTransactionArrayProxy::getObjects(TMBRange range) const {
    TMBValue::Array result;
    for (uint32_t i = 0; i < range.length; ++i) result.push_back(objectAtIndex(range.location + i));
    return result;
}

TMBValue::Array TMBTransactionArrayProxy::allObjects() const { return list(); }
