#pragma once
// The views of a to-many storage record, created on first use and owned by the record: the
// read-only views of the committed and the working side and the mutating view. Their reference
// counts are the pair's, so the record deletes them itself.
#include "TMBObject.h"

struct TMBTransactionCollectionViews {
    TMBObject* immutableCollectionAccessor = nullptr;
    TMBObject* mutableCollectionAccessor = nullptr;
    TMBObject* mutableCollectionMutator = nullptr;
    ~TMBTransactionCollectionViews() {
        delete immutableCollectionAccessor;
        delete mutableCollectionAccessor;
        delete mutableCollectionMutator;
    }
};
