#include "TMBTransactionSetProxy.h"

#include "TMBFailure.h"
#include "TMBTransactionSetProperty.h"

using Description = TMBTransactionPropertyDescription;

// Direct view, or the accessor view when the class implements all three set accessors.
TMBRef<TMBTransactionSetProxy> TMBTransactionSetProxy::proxyForProperty(TMBTransactionSetProperty& property, bool isMutable) {
    const Description& d = property.propertyDescription();
    for (int slot = Description::SetCountOf; slot <= Description::SetEnumeratorOf; ++slot)
        if (d.hasAccessorFunction(slot) && d.accessorSelectors()[slot].empty())
            TMB_FAIL("TMBTransactionSetProxy", "proxyWithValue:forProperty:ofObject:", "Set proxy selectors must match accessors");
    bool count = d.hasAccessorFunction(Description::SetCountOf);
    bool member = d.hasAccessorFunction(Description::SetMemberOf);
    bool enumerator = d.hasAccessorFunction(Description::SetEnumeratorOf);
    if (count != member || count != enumerator)
        TMB_FAIL("TMBTransactionSetProxy", "proxyWithValue:forProperty:ofObject:", "Required set proxy accessors not implemented");
    return TMBRef<TMBTransactionSetProxy>(new TMBTransactionSetProxy(property, isMutable, count));
}

TMBValue TMBTransactionSetProxy::call(int slot, const TMBValue& argument) const {
    return property_->propertyDescription().accessorFunctions()[slot](*boundObject(), argument);
}

std::size_t TMBTransactionSetProxy::count() const {
    if (usesAccessors_) return call(Description::SetCountOf, TMBValue()).uint64Value();
    return property_->valueForMutability(isMutable_).count();
}

TMBValue TMBTransactionSetProxy::member(const TMBValue& object) const {
    if (usesAccessors_) return call(Description::SetMemberOf, object);
    return static_cast<TMBTransactionSetProperty&>(*property_).member(object, isMutable_);
}

TMBValue::Array TMBTransactionSetProxy::allObjects() const {
    if (usesAccessors_) return call(Description::SetEnumeratorOf, TMBValue()).arrayValue();
    const TMBValue::Set& members = property_->valueForMutability(isMutable_).setValue();
    return TMBValue::Array(members.begin(), members.end());
}
