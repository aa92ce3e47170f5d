/*
 * Keeps a dictionary record's working entries and parent links in step: changes unlink the values
 * that leave, store the new entries, link the values that enter and then notify. Keys are carried
 * through transfers and copies unchanged; just the values are converted.
 */
#include "TMBTransactionDictionaryProperty.h"

#include "TMBFailure.h"
#include "TMBTransactionDictionaryMutator.h"
#include "TMBTransactionDictionaryProxy.h"

void TMBTransactionDictionaryProperty::setMutableObject(const TMBValue& object, const TMBValue& key) {
    if (object.isNone() || key.isNone()) TMB_FAIL(storageClassName(), "setMutableObject:forKey:", "Cannot set nil object or key");
    // Taken before the write, which overwrites it. With a→x stored, setting a→y gives x as leaving
    // and y as entering; for a new key, leaving stays empty.
    TMBValue old = mutableValue_[key];
    TMBValue::Array leaving;
    if (!old.isNone()) leaving.push_back(old);
    unlinkLeaving(leaving);
    markModified();
    mutableValue_.mutableDictionary()[key] = object;
    linkEntering({object});
    notifyChanged(leaving, {object});
}

void TMBTransactionDictionaryProperty::removeMutableObjectForKey(const TMBValue& key) {
    TMBValue old = mutableValue_[key];
    // Removing an absent key neither marks the record modified nor notifies.
    if (old.isNone()) return;
    unlinkLeaving({old});
    markModified();
    mutableValue_.mutableDictionary().erase(key);
    notifyChanged({old}, {});
}

void TMBTransactionDictionaryProperty::setMutableValue(const TMBValue& value) {
    // A copy, so the entries stay valid while the working dictionary is replaced.
    const TMBValue::Dictionary incoming = value.dictionaryValue();
    TMBValue::Array old, entering;
    for (const auto& [k, v] : mutableValue_.dictionaryValue()) old.push_back(v);
    for (const auto& [k, v] : incoming) {
        // Checked before links or entries are touched, so a failure leaves the record as it was.
        if (v.isNone()) TMB_FAIL(storageClassName(), "setMutableValue:", "Cannot set nil object or key");
        entering.push_back(v);
    }
    // Unlinking comes first, so a value in both the old and new entries ends up linked.
    unlinkLeaving(old);
    mutableValue_.mutableDictionary() = incoming;
    markModified();
    linkEntering(entering);
    notifyChanged(old, entering);
}

TMBValue TMBTransactionDictionaryProperty::objectForKey(const TMBValue& key, bool isMutable) const {
    return valueForMutability(isMutable)[key];
}

TMBRef<TMBObject> TMBTransactionDictionaryProperty::immutableProxyForValue(bool isMutable) {
    return TMBMake<TMBTransactionDictionaryProxy>(*this, isMutable);
}

TMBRef<TMBObject> TMBTransactionDictionaryProperty::mutatorProxy() { return TMBMake<TMBTransactionDictionaryMutator>(*this); }

// A positive twinSide converts values to mutable twins, a negative one to immutable twins, and
// zero keeps them. The result is complete before it replaces the target.
void TMBTransactionDictionaryProperty::transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const {
    TMBValue::Dictionary converted;
    converted.reserve(from.dictionaryValue().size());
    for (const auto& [k, v] : from.dictionaryValue()) converted.emplace(k, twinSide > 0 ? mutableTwinOf(v) : twinSide < 0 ? immutableTwinOf(v) : v);
    to = TMBValue(std::move(converted));
}

void TMBTransactionDictionaryProperty::forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const {
    for (const auto& entry : collection.dictionaryValue()) body(entry.second);
}

TMBValue TMBTransactionDictionaryProperty::copyCollection(const TMBValue& original, bool owning, bool mutableSide) const {
    TMBValue::Dictionary copy;
    for (const auto& [k, v] : original.dictionaryValue()) copy.emplace(k, substitutedValue(v, owning, mutableSide));
    return TMBValue(std::move(copy));
}
