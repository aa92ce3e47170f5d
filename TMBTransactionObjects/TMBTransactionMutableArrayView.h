#pragma once
// Mutating view of an array property's working list ("mutable" + name): every change goes through
// the owner's list operations (the class's own where it has them, to keep numbers in step) and the
// property's insert / remove / replace operations, with their parent links and notifications.
#include <cstddef>
#include <string>

#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

class TMBTransactionArrayProperty;

class TMBTransactionMutableArrayView final : public TMBTransactionCollectionView {
public:
    explicit TMBTransactionMutableArrayView(TMBTransactionCollectionProperty& property)
        : TMBTransactionCollectionView(property, true) {}
    std::string className() const override { return "TMBTransactionMutableArrayView"; }

    std::size_t count() const { return list().size(); }
    TMBValue objectAtIndex(std::size_t index) const;
    const TMBValue::Array& list() const;

    void addObject(const TMBValue& object) { insertObject(object, count()); }
    void insertObject(const TMBValue& object, std::size_t index);
    void insertObjects(const TMBValue::Array& objects, const TMBValue::IndexSet& indexes);
    void removeObjectAtIndex(std::size_t index);
    void removeObjectsAtIndexes(const TMBValue::IndexSet& indexes);
    void removeLastObject();
    void removeAllObjects();
    void replaceObjectAtIndex(std::size_t index, const TMBValue& object);
    void replaceObjectsAtIndexes(const TMBValue::IndexSet& indexes, const TMBValue::Array& objects);

private:
    TMBTransactionArrayProperty& array() const;  // after the write checks
    bool ownerHasOwnOperations() const;
};
