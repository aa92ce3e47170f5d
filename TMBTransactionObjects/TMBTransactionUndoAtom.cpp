/*
 * Forwards each step to the storage record, passing the saved value for undo.
 */
#include "TMBTransactionUndoAtom.h"

#include "TMBFailure.h"
#include "TMBTransactionProperty.h"

TMBTransactionUndoAtom::TMBTransactionUndoAtom(TMBTransactionProperty* property, TMBValue value) : property_(property), value_(std::move(value)) {
    if (!property) TMB_FAIL("TMBTransactionUndoAtom", "initWithProperty:", "Cannot create undo atom for nil property");
    // Needs the null check first because it reads through the property, which the atom itself
    // stores as a bare pointer.
    owner_ = TMBRef<TMBTransactionObjectReference>(&property->objectReference());
}

void TMBTransactionUndoAtom::commitMutation() { property_->commitMutation(); }

void TMBTransactionUndoAtom::undoMutation() { property_->undoMutation(value_); }

void TMBTransactionUndoAtom::postMutation() const { property_->postMutation(); }
