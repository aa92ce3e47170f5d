#pragma once
// Mutating view of a set property's working members ("mutable" + name): changes go through the
// property's add / remove / intersect operations.
#include <cstddef>
#include <string>

#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

class TMBTransactionSetProperty;

class TMBTransactionMutableSetView final : public TMBTransactionCollectionView {
public:
    explicit TMBTransactionMutableSetView(TMBTransactionCollectionProperty& property)
        : TMBTransactionCollectionView(property, true) {}
    std::string className() const override { return "TMBTransactionMutableSetView"; }

    std::size_t count() const;
    TMBValue member(const TMBValue& object) const;
    TMBValue::Array allObjects() const;

    void addObject(const TMBValue& object);
    void removeObject(const TMBValue& object);
    void unionSet(const TMBValue& objects);
    void minusSet(const TMBValue& objects);
    void intersectSet(const TMBValue& objects);
    void removeAllObjects();

private:
    TMBTransactionSetProperty& set() const;
};
