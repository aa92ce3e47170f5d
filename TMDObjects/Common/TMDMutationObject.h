#pragma once
// A disc object that carries a mutability flag, fixed at creation, and a mutation counter that only
// a mutable object may change (the counter is not archived).
#include <cstdint>

#include "TMDObject.h"

class TMDMutationObject : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDMutationObject, TMDObject)
    TMB_DECLARE_PROPERTY_READONLY(bool, isMutable)
public:

    // The counter starts at a pseudo-random value.
    static TMBRef<TMDMutationObject> mutationObjectWithMutability(bool isMutable, const TMBTransactionObject* rootObject);

    // The stored flag (named so as not to hide the twin query isMutable()).
    bool objectIsMutable() const { return primitiveBoolForKey("isMutable"); }
    TMB_DECLARE_PROPERTY(uint32_t, mutationCount, TMBProperty::transient)
    uint32_t mutationCount() const { return primitiveUnsignedIntForKey("mutationCount"); }
    // Raises "Mutability does not permit changes" on an object created immutable.
    void setMutationCount(uint32_t mutationCount);
};
