/*
 * Finds a declared property's record in an object and guards changes to it. Reads go through
 * property, which resolves the name to an index on first use; setters go through mutableProperty,
 * which runs the writability check first. Asking for a mutator view needs only a mutable object.
 */
#include "TMBTransactionAccessors.h"

#include "TMBCopying.h"
#include "TMBFailure.h"
#include "TMBTransactionCollectionProperty.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"

int TMBTransactionPropertySlot::resolve(const TMBTransactionObject& object) const {
    int found = object.transactionObjectReference()->indexOfName(name_);
    if (found < 0) TMB_FAIL(object.className(), name_, "No primitive property for key");
    // Relaxed order is enough: threads racing here store the same index, and no other data is
    // published through it.
    index_.store(found, std::memory_order_relaxed);
    return found;
}

TMBTransactionProperty& TMBTransactionPropertySlot::property(const TMBTransactionObject& object) const {
    return object.transactionObjectReference()->propertyAtIndex(static_cast<std::size_t>(index(object)));
}

TMBTransactionProperty& TMBTransactionPropertySlot::mutableProperty(const TMBTransactionObject& object) const {
    TMBto_checkWritable(object, name_);
    return property(object);
}

TMBRef<TMBObject> TMBTransactionPropertySlot::mutatorValue(const TMBTransactionObject& object) const {
    if (!object.isMutable()) TMB_FAIL(object.className(), name_, "Cannot change primitive property from immutable object");
    // The cast is unchecked, so the slot must name a collection property.
    return static_cast<TMBTransactionCollectionProperty&>(property(object)).mutatorProxyValue();
}

void TMBTransactionPropertySlot::setValue(const TMBTransactionObject& object, const TMBValue& value) const {
    TMBTransactionProperty& record = mutableProperty(object);
    // Plain values, and objects of properties without the copy option, are stored as given.
    if ((record.propertyOptions() & TMBPropertyCopy) && value.isObject()) {
        auto* copyable = dynamic_cast<const TMBCopying*>(value.objectPointer());
        if (!copyable) TMB_FAIL(object.className(), name_, "Value for 'copy' property does not support NSCopying protocol");
        record.setMutableValue(TMBValue(copyable->copyObject()));
        return;
    }
    record.setMutableValue(value);
}
