/*
 * Defines the record behind a dictionary-valued property, adding access by key to what the shared
 * collection record does. Reads take an isMutable flag that picks the committed or the working
 * value; the mutators carry no such flag. The overrides give the base class what depends on the
 * collection's shape, such as its empty value, its copying and its walk over elements.
 */
#pragma once
// Storage record of a keyed to-many property: keys are plain values, values may be transaction
// objects (walks and parent links concern the values).
#include "TMBTransactionCollectionProperty.h"

class TMBTransactionDictionaryProperty final : public TMBTransactionCollectionProperty {
public:
    using TMBTransactionCollectionProperty::TMBTransactionCollectionProperty;
    const char* storageClassName() const override { return "TMBTransactionDictionaryProperty"; }

    void setMutableObject(const TMBValue& object, const TMBValue& key);
    void removeMutableObjectForKey(const TMBValue& key);
    void setMutableValue(const TMBValue& value) override;

    // Hands the entries back by reference, so a caller that changes the property while using them
    // should copy what it needs first.
    const TMBValue::Dictionary& dictionaryFromMutability(bool isMutable) const { return valueForMutability(isMutable).dictionaryValue(); }
    TMBValue objectForKey(const TMBValue& key, bool isMutable) const;

    bool usesDictionaryEnumeration() const override { return true; }
    TMBValue emptyCollectionValue() const override { return TMBValue(TMBValue::Dictionary{}); }
    TMBRef<TMBObject> immutableProxyForValue(bool isMutable) override;
    TMBRef<TMBObject> mutatorProxy() override;
    void transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const override;
    using TMBTransactionCollectionProperty::transferCollection;

protected:
    void forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const override;
    TMBValue copyCollection(const TMBValue& original, bool owning, bool mutableSide) const override;
};
