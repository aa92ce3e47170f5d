/*
 * Reads go straight to the record's working dictionary, while changes first pass the bound object
 * to TMBto_checkWritable and then run the property's own change operation.
 */
#include "TMBTransactionDictionaryMutator.h"

#include "TMBTransactionDictionaryProperty.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"

namespace {
// The cast is valid just for dictionary records, although the view's constructor accepts other
// collection properties too.
TMBTransactionDictionaryProperty& writable(TMBTransactionCollectionProperty& property, const TMBTransactionObject& object) {
    TMBto_checkWritable(object, "TMBTransactionDictionaryMutator");
    return static_cast<TMBTransactionDictionaryProperty&>(property);
}
}  // namespace

const TMBValue::Dictionary& TMBTransactionDictionaryMutator::entries() const { return property_->mutableValue().dictionaryValue(); }

TMBValue TMBTransactionDictionaryMutator::objectForKey(const TMBValue& key) const { return property_->mutableValue()[key]; }

TMBValue::Array TMBTransactionDictionaryMutator::allKeys() const {
    TMBValue::Array keys;
    for (const auto& entry : entries()) keys.push_back(entry.first);
    return keys;
}

void TMBTransactionDictionaryMutator::setObject(const TMBValue& object, const TMBValue& key) {
    writable(*property_, *boundObject()).setMutableObject(object, key);
}

void TMBTransactionDictionaryMutator::removeObjectForKey(const TMBValue& key) {
    writable(*property_, *boundObject()).removeMutableObjectForKey(key);
}

void TMBTransactionDictionaryMutator::removeAllObjects() {
    // Walks a copy of the keys, since erasing during iteration over the dictionary would
    // invalidate the iterator. Each removal notifies separately.
    for (const TMBValue& key : allKeys()) removeObjectForKey(key);
}
