#include "TMBTransactionDocument.h"

#include "TMBProgressController.h"

bool TMBTransactionDocument::hasRunningOperations() const { return TMBProgressController::hasOperationsForOwner(progressOwner()); }

bool TMBTransactionDocument::documentShouldClose() {
    if (!hasRunningOperations()) return true;
    emit closeRefused();
    return false;
}

void TMBTransactionDocument::stopOperations() {
    if (hasRunningOperations()) TMBProgressController::stopOperationsForOwner(progressOwner());
}
