/*
 * Offers indexed and whole-list reading of one side of an array property through a
 * reference-counted object that stores no elements itself. Elements come out as dynamic values, or
 * as references to a given class through the typed accessor.
 */
#pragma once
// Read-only view of an array property's committed (immutable twin) or working (mutable twin) list.
#include <cstddef>
#include <string>

#include "TMBObject.h"
#include "TMBRange.h"
#include "TMBRef.h"
#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

// Defined with TMBTransactionObject.
template <class T>
T* TMBTransactionCast(const TMBObject* object);

class TMBTransactionArrayProperty;

class TMBTransactionArrayProxy final : public TMBTransactionCollectionView {
public:
    // The constructor is private, so outside code gets a view from here; each call makes a new
    // one.
    static TMBRef<TMBTransactionArrayProxy> proxyForProperty(TMBTransactionArrayProperty& property, bool isMutable);
    std::string className() const override { return "TMBTransactionArrayProxy"; }

    std::size_t count() const;
    TMBValue objectAtIndex(std::size_t index) const;
    TMBValue::Array objectsAtIndexes(const TMBValue::IndexSet& indexes) const;
    TMBValue::Array getObjects(TMBRange range) const;
    // Returns a copy, which stays as it is when the property changes later.
    TMBValue::Array allObjects() const;
    template <class T>
    TMBRef<T> objectAtIndexAs(std::size_t index) const { return TMBRef<T>(TMBTransactionCast<T>(objectAtIndex(index).objectPointer())); }

private:
    TMBTransactionArrayProxy(TMBTransactionArrayProperty& property, bool isMutable);
    // Refers to the property's own array, so the reference must not be kept across a change of
    // that list.
    const TMBValue::Array& list() const;
};
