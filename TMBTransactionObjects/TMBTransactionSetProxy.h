#pragma once
// Read-only view of a set property's committed or working members: direct (TMBTransactionSetProxy)
// or through the class's own "countOf%@", "memberOf%@:", "enumeratorOf%@" (TMBTransactionSetProxy123).
#include <cstddef>
#include <string>

#include "TMBRef.h"
#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

class TMBTransactionSetProperty;

class TMBTransactionSetProxy final : public TMBTransactionCollectionView {
public:
    static TMBRef<TMBTransactionSetProxy> proxyForProperty(TMBTransactionSetProperty& property, bool isMutable);
    std::string className() const override { return usesAccessors_ ? "TMBTransactionSetProxy123" : "TMBTransactionSetProxy"; }

    std::size_t count() const;
    TMBValue member(const TMBValue& object) const;
    bool containsObject(const TMBValue& object) const { return !member(object).isNone(); }
    TMBValue::Array allObjects() const;

private:
    TMBTransactionSetProxy(TMBTransactionCollectionProperty& property, bool isMutable, bool usesAccessors)
        : TMBTransactionCollectionView(property, isMutable), usesAccessors_(usesAccessors) {}
    TMBValue call(int slot, const TMBValue& argument) const;
    bool usesAccessors_;
};
