/*
 * Declares a typed, read-only front for a dictionary property, in which counting goes through
 * entries() and typed lookup through objectForKey().
 */
#pragma once
// Read-only view of a dictionary property's committed or working entries.
#include <cstddef>
#include <string>

#include "TMBObject.h"
#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

// Defined with TMBTransactionObject.
template <class T>
T* TMBTransactionCast(const TMBObject* object);

class TMBTransactionDictionaryProxy final : public TMBTransactionCollectionView {
public:
    using TMBTransactionCollectionView::TMBTransactionCollectionView;
    std::string className() const override { return "TMBTransactionDictionaryProxy"; }

    std::size_t count() const { return entries().size(); }
    TMBValue objectForKey(const TMBValue& key) const;
    TMBValue::Array allKeys() const;
    const TMBValue::Dictionary& entries() const;
    // Passes the found value's object pointer through TMBTransactionCast, so the caller receives a
    // typed reference instead of a TMBValue to unpack.
    template <class T>
    TMBRef<T> objectForKeyAs(const TMBValue& key) const { return TMBRef<T>(TMBTransactionCast<T>(objectForKey(key).objectPointer())); }
};
