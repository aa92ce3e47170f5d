#pragma once
// The views of a to-many storage record, created on first use and owned by the record: the
// read-only views of the committed and the working side and the mutating view (their reference
// counts are the pair's, so the record deletes them itself), and the changes a commit or undo
// announced as will-change and still has to announce as did-change.
#include <vector>

#include "TMBKeyValueObserving.h"
#include "TMBObject.h"

struct TMBTransactionCollectionViews {
    TMBObject* immutableCollectionAccessor = nullptr;
    TMBObject* mutableCollectionAccessor = nullptr;
    TMBObject* mutableCollectionMutator = nullptr;
    std::vector<TMBKeyValueChange> pendingChanges;
    ~TMBTransactionCollectionViews() {
        delete immutableCollectionAccessor;
        delete mutableCollectionAccessor;
        delete mutableCollectionMutator;
    }
};
