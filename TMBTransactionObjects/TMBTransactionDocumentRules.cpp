/*
 * Applies the save and close rules of a document without touching any window. Saving is gated on
 * the editors' answers, closing on the progress operations registered under the document's
 * pointer.
 */
#include "TMBTransactionDocumentRules.h"

#include "TMBProgressController.h"
#include "TMBTransactionEditing.h"
#include "TMBTransactionObjectsStrings.h"

bool TMBTransactionDocumentRules::commitEditing(const std::vector<TMBTransactionEditing*>& editors) {
    bool committed = true;
    // The call stands before && so that an earlier refusal does not short-circuit it. With the
    // answers true, false, true the third editor is still asked, and the result is false.
    for (TMBTransactionEditing* editor : editors) committed = editor->commitEditing() && committed;
    return committed;
}

void TMBTransactionDocumentRules::discardEditing(const std::vector<TMBTransactionEditing*>& editors) {
    for (TMBTransactionEditing* editor : editors) editor->discardEditing();
}

bool TMBTransactionDocumentRules::saveAfterCommittingEditing(const std::vector<TMBTransactionEditing*>& editors,
                                                             const std::function<void()>& save) {
    // A refusal skips the save, but editors that did commit stay committed; nothing rolls them
    // back.
    if (!commitEditing(editors)) return false;
    save();
    return true;
}

bool TMBTransactionDocumentRules::documentShouldClose(const void* document) {
    return !TMBProgressController::hasOperationsForOwner(TMBProgressOwner::forDocument(document));
}

TMBTransactionDocumentRules::CloseAlert TMBTransactionDocumentRules::closeAlert() {
    const auto& strings = TMBTransactionObjectsStrings::table();
    return {strings.text(TMBTransactionObjectsMessage::keepRunning),
            strings.text(TMBTransactionObjectsMessage::stopOperations),
            strings.text(TMBTransactionObjectsMessage::closeWhileRunning),
            strings.text(TMBTransactionObjectsMessage::closeWhileRunningAdvice)};
}

void TMBTransactionDocumentRules::stopOperations(const void* document) {
    TMBProgressController::stopOperationsForOwner(TMBProgressOwner::forDocument(document));
}
