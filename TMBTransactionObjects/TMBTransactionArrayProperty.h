#pragma once
// Storage record of an ordered to-many property (duplicates allowed, order kept).
#include "TMBTransactionCollectionProperty.h"

class TMBTransactionArrayProperty final : public TMBTransactionCollectionProperty {
public:
    using TMBTransactionCollectionProperty::TMBTransactionCollectionProperty;
    const char* storageClassName() const override { return "TMBTransactionArrayProperty"; }

    void insertMutableObject(const TMBValue& object, std::size_t index);
    void insertMutableObjects(const TMBValue::Array& objects, const TMBValue::IndexSet& indexes);
    void removeMutableObjectAtIndex(std::size_t index);
    void removeMutableObjectsAtIndexes(const TMBValue::IndexSet& indexes);
    void replaceMutableObjectAtIndex(std::size_t index, const TMBValue& object);
    void replaceMutableObjectsAtIndexes(const TMBValue::IndexSet& indexes, const TMBValue::Array& objects);
    void setMutableValue(const TMBValue& value) override;

    const TMBValue::Array& arrayFromMutability(bool isMutable) const { return valueForMutability(isMutable).arrayValue(); }
    TMBValue objectAtIndex(std::size_t index, bool isMutable) const;
    TMBValue::Array objectsAtIndexes(const TMBValue::IndexSet& indexes, bool isMutable) const;
    TMBValue::Array getObjects(TMBRange range, bool isMutable) const;

    TMBValue emptyCollectionValue() const override { return TMBValue(TMBValue::Array{}); }
    TMBRef<TMBObject> immutableProxyForValue(bool isMutable) override;
    TMBRef<TMBObject> mutatorProxy() override;
    void transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const override;
    using TMBTransactionCollectionProperty::transferCollection;

protected:
    void forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const override;
    TMBValue copyCollection(const TMBValue& original, bool owning, bool mutableSide) const override;
    // The elements between the common head and tail of the two lists (same objects, either twin)
    // as a removal and an insertion, or as a replacement when both spans have the same length.
    std::vector<TMBKeyValueChange> changesBetween(const TMBValue& from, const TMBValue& to) const override;

private:
    void checkIndex(std::size_t index, std::size_t limit, const char* operation) const;
};
