#include "TMBTransactionUndoAction.h"

#include "TMBFailure.h"

void TMBTransactionUndoAction::addUndoAtom(TMBTransactionUndoAtom atom) {
    const TMBTransactionProperty* property = &atom.undoProperty();
    if (!index_.emplace(property, atoms_.size()).second)
        TMB_FAIL("TMBTransactionUndoAction", "addUndoAtom:", "Duplicate undo atom property");
    atoms_.push_back(std::move(atom));
}

void TMBTransactionUndoAction::commitMutations() {
    for (TMBTransactionUndoAtom& atom : atoms_) atom.commitMutation();
}

void TMBTransactionUndoAction::postMutations() const {
    for (const TMBTransactionUndoAtom& atom : atoms_) atom.postMutation();
}

// All atoms are exchanged (will-change notifications) before any is posted (did-change).
void TMBTransactionUndoAction::undoMutations() {
    for (TMBTransactionUndoAtom& atom : atoms_) atom.undoMutation();
}

void TMBTransactionUndoAction::mergeUndoAtomsFromAction(const TMBTransactionUndoAction& other) {
    for (const TMBTransactionUndoAtom& atom : other.atoms_)
        if (index_.emplace(&atom.undoProperty(), atoms_.size()).second) atoms_.push_back(atom);
}
