/*
 * Creates objects with a fixed mutability flag and lets their counter change only when that flag
 * is set.
 */
#include "TMDMutationObject.h"

#include <cstdlib>

#include "TMBFailure.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDMutationObject)

TMBRef<TMDMutationObject> TMDMutationObject::mutationObjectWithMutability(bool isMutable,
                                                                          const TMBTransactionObject* rootObject) {
    TMBRef<TMDMutationObject> object = createWithRootObject<TMDMutationObject>(rootObject);
    object->setPrimitiveBool(isMutable, "isMutable");
    // Written through the primitive setter because setMutationCount would raise for an object
    // created immutable, which needs a starting value too.
    object->setPrimitiveUnsignedInt(static_cast<uint32_t>(random()), "mutationCount");
    return object;
}

void TMDMutationObject::setMutationCount(uint32_t mutationCount) {
    if (!objectIsMutable()) TMB_FAIL("TMDMutationObject", "setMutationCount:", "Mutability does not permit changes");
    setPrimitiveUnsignedInt(mutationCount, "mutationCount");
}
