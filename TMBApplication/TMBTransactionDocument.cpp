/*
 * Answers whether a document may close by asking the progress controller for operations under its
 * owner, and stops them on request.
 */
#include "TMBTransactionDocument.h"

#include "TMBProgressController.h"

bool TMBTransactionDocument::hasRunningOperations() const { return TMBProgressController::hasOperationsForOwner(progressOwner()); }

bool TMBTransactionDocument::documentShouldClose() { return !hasRunningOperations(); }

void TMBTransactionDocument::stopOperations() {
    if (hasRunningOperations()) TMBProgressController::stopOperationsForOwner(progressOwner());
}
