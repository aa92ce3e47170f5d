/*
 * Declares the set kind of collection property, whose edits act on the working side while reads
 * take a flag that picks the side. The overrides supply the base class with the steps that depend
 * on the container: making an empty one, walking, copying and converting it, and creating its
 * views.
 */
#pragma once
// Storage record of an unordered to-many property (each equal member once). Adding members already
// present changes nothing and marks nothing.
#include "TMBTransactionCollectionProperty.h"

class TMBTransactionSetProperty final : public TMBTransactionCollectionProperty {
public:
    using TMBTransactionCollectionProperty::TMBTransactionCollectionProperty;
    const char* storageClassName() const override { return "TMBTransactionSetProperty"; }

    void addMutableObject(const TMBValue& object);
    void addMutableObjects(const TMBValue& objects);   // array or set
    void removeMutableObject(const TMBValue& object);
    void removeMutableObjects(const TMBValue& objects);
    void intersectMutableObjects(const TMBValue& objects);
    void setMutableValue(const TMBValue& value) override;

    // Returns a reference into the record, not a copy, so do not keep it across an edit.
    const TMBValue::Set& setFromMutability(bool isMutable) const { return valueForMutability(isMutable).setValue(); }
    TMBValue member(const TMBValue& object, bool isMutable) const;

    TMBValue emptyCollectionValue() const override { return TMBValue(TMBValue::Set{}); }
    TMBRef<TMBObject> immutableProxyForValue(bool isMutable) override;
    TMBRef<TMBObject> mutatorProxy() override;
    // Declaring this override would hide the base's other overloads of the name; the using
    // declaration below keeps them callable.
    void transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const override;
    using TMBTransactionCollectionProperty::transferCollection;

protected:
    void forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const override;
    TMBValue copyCollection(const TMBValue& original, bool owning, bool mutableSide) const override;

private:
    static TMBValue::Array membersOf(const TMBValue& objects);
    // Expects values that are members, each listed once; an empty list does nothing.
    void removeMembers(const TMBValue::Array& leaving);
};
