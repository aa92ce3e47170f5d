/*
 * Carries a mutability flag and a counter for noting changes. The flag is set once at creation,
 * and the counter is transient and can be changed only while the object is mutable.
 */
#include "TMDMutationObject.h"

#include <cstdlib>

#include "TMBFailure.h"
#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDMutationObject)

TMBTransactionPropertyDescriptions TMDMutationObject::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("isMutable").attributes("Tc,R,D"),
        TMBtpd::property("mutationCount", TMBPropertyTransient).attributes("TI,D"),
    };
}

TMBRef<TMDMutationObject> TMDMutationObject::mutationObjectWithMutability(bool isMutable,
                                                                          const TMBTransactionObject* rootObject) {
    TMBRef<TMDMutationObject> object = createWithRootObject<TMDMutationObject>(rootObject);
    // Writing the primitives directly lets an immutable object receive its starting values, which
    // setMutationCount would refuse.
    object->setPrimitiveBool(isMutable, "isMutable");
    // The count starts at an arbitrary number, so only a difference between two readings means
    // anything, not the value itself.
    object->setPrimitiveUnsignedInt(static_cast<uint32_t>(random()), "mutationCount");
    return object;
}

void TMDMutationObject::setMutationCount(uint32_t mutationCount) {
    if (!objectIsMutable()) TMB_FAIL("TMDMutationObject", "setMutationCount:", "Mutability does not permit changes");
    setPrimitiveUnsignedInt(mutationCount, "mutationCount");
}
