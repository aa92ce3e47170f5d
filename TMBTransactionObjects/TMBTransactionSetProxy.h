/*
 * Instances come from the static factory, and the base view receives the property and the side
 * flag that later reads use.
 */
#pragma once
// Read-only view of a set property's committed or working members.
#include <cstddef>
#include <string>

#include "TMBRef.h"
#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

class TMBTransactionSetProperty;

class TMBTransactionSetProxy final : public TMBTransactionCollectionView {
public:
    static TMBRef<TMBTransactionSetProxy> proxyForProperty(TMBTransactionSetProperty& property, bool isMutable);
    std::string className() const override { return "TMBTransactionSetProxy"; }

    std::size_t count() const;
    TMBValue member(const TMBValue& object) const;
    // Relies on none meaning absent, which fits because the property refuses to add none.
    bool containsObject(const TMBValue& object) const { return !member(object).isNone(); }
    TMBValue::Array allObjects() const;

private:
    // Takes the base type because the set property is only forward declared here, so its
    // conversion to the base is unknown in this header.
    TMBTransactionSetProxy(TMBTransactionCollectionProperty& property, bool isMutable)
        : TMBTransactionCollectionView(property, isMutable) {}
};
