/*
 * Answers each question by reading the chosen side of the property at the time of the call, so no
 * members are cached here.
 */
#include "TMBTransactionSetProxy.h"

#include "TMBTransactionSetProperty.h"

TMBRef<TMBTransactionSetProxy> TMBTransactionSetProxy::proxyForProperty(TMBTransactionSetProperty& property, bool isMutable) {
    return TMBRef<TMBTransactionSetProxy>(new TMBTransactionSetProxy(property, isMutable));
}

std::size_t TMBTransactionSetProxy::count() const { return property_->valueForMutability(isMutable_).count(); }

TMBValue TMBTransactionSetProxy::member(const TMBValue& object) const {
    // The cast holds because proxyForProperty, which calls the private constructor, accepts only a
    // set property.
    return static_cast<TMBTransactionSetProperty&>(*property_).member(object, isMutable_);
}

TMBValue::Array TMBTransactionSetProxy::allObjects() const {
    const TMBValue::Set& members = property_->valueForMutability(isMutable_).setValue();
    return TMBValue::Array(members.begin(), members.end());
}
