/*
 * Answers dictionary reads straight from the property record, passing the proxy's isMutable_ flag
 * on each call, so the proxy holds no entries of its own.
 */
#include "TMBTransactionDictionaryProxy.h"

#include "TMBTransactionCollectionProperty.h"

const TMBValue::Dictionary& TMBTransactionDictionaryProxy::entries() const {
    return property_->valueForMutability(isMutable_).dictionaryValue();
}

TMBValue TMBTransactionDictionaryProxy::objectForKey(const TMBValue& key) const { return property_->valueForMutability(isMutable_)[key]; }

TMBValue::Array TMBTransactionDictionaryProxy::allKeys() const {
    TMBValue::Array keys;
    for (const auto& entry : entries()) keys.push_back(entry.first);
    return keys;
}
