#pragma once
// Mutating view of a dictionary property's working entries: reads see the working dictionary,
// setObject / removeObjectForKey perform the property's change operations (links, notifications).
#include <cstddef>
#include <string>

#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

class TMBTransactionDictionaryMutator final : public TMBTransactionCollectionView {
public:
    explicit TMBTransactionDictionaryMutator(TMBTransactionCollectionProperty& property)
        : TMBTransactionCollectionView(property, true) {}
    std::string className() const override { return "TMBTransactionDictionaryMutator"; }

    std::size_t count() const { return entries().size(); }
    TMBValue objectForKey(const TMBValue& key) const;
    TMBValue::Array allKeys() const;
    const TMBValue::Dictionary& entries() const;

    void setObject(const TMBValue& object, const TMBValue& key);
    void removeObjectForKey(const TMBValue& key);
    void removeAllObjects();
};
