#include "TMBTransactionDocumentRules.h"

#include "TMBProgressController.h"
#include "TMBTransactionEditing.h"
#include "TMBTransactionObjectsStrings.h"

bool TMBTransactionDocumentRules::commitEditing(const std::vector<TMBTransactionEditing*>& editors) {
    bool committed = true;
    for (TMBTransactionEditing* editor : editors) committed = editor->commitEditing() && committed;
    return committed;
}

void TMBTransactionDocumentRules::discardEditing(const std::vector<TMBTransactionEditing*>& editors) {
    for (TMBTransactionEditing* editor : editors) editor->discardEditing();
}

bool TMBTransactionDocumentRules::saveAfterCommittingEditing(const std::vector<TMBTransactionEditing*>& editors,
                                                             const std::function<void()>& save) {
    if (!commitEditing(editors)) return false;
    save();
    return true;
}

bool TMBTransactionDocumentRules::documentShouldClose(const void* document) {
    return !TMBProgressController::hasOperationsForOwner(TMBProgressOwner::forDocument(document));
}

TMBTransactionDocumentRules::CloseAlert TMBTransactionDocumentRules::closeAlert() {
    const auto& strings = TMBTransactionObjectsStrings::table();
    return {strings.text("s.00000"), strings.text("s.00001"), strings.text("s.00002"), strings.text("s.00003")};
}

void TMBTransactionDocumentRules::stopOperations(const void* document) {
    TMBProgressController::stopOperationsForOwner(TMBProgressOwner::forDocument(document));
}
