/*
 * Collects the storage records changed in one commit as undo atoms, then runs commit, undo and
 * post over them in recording order. Two guards keep one atom per record: a serial stamped on the
 * record while a commit adds atoms, and an index that the first merge builds. Exchanging and
 * posting are separate passes, which the caller must run in that order.
 */
#include "TMBTransactionUndoAction.h"

#include <atomic>

#include "TMBFailure.h"

namespace {
std::atomic<uint32_t> lastSerial{0};
}

TMBTransactionUndoAction::TMBTransactionUndoAction(std::string undoName) : undoName_(std::move(undoName)), serial_(++lastSerial) {}

// A record gives at most one atom to an action: its stamp tells whether it already gave one here.
void TMBTransactionUndoAction::addUndoAtom(TMBTransactionUndoAtom atom) {
    TMBTransactionProperty& property = atom.undoProperty();
    // Merging adds atoms without stamping their records, so the stamp alone would miss them; once
    // the index exists it is checked too.
    if (property.atomStamp() == serial_ || (hasIndex_ && index_.count(&property)))
        TMB_FAIL("TMBTransactionUndoAction", "addUndoAtom:", "Duplicate undo atom property");
    property.setAtomStamp(serial_);
    if (hasIndex_) index_.emplace(&property, atoms_.size());
    atoms_.push_back(std::move(atom));
}

void TMBTransactionUndoAction::buildIndex() {
    if (hasIndex_) return;
    index_.reserve(atoms_.size());
    for (std::size_t i = 0; i < atoms_.size(); ++i) index_.emplace(&atoms_[i].undoProperty(), i);
    hasIndex_ = true;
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
    buildIndex();
    for (const TMBTransactionUndoAtom& atom : other.atoms_)
        if (index_.emplace(&atom.undoProperty(), atoms_.size()).second) atoms_.push_back(atom);
}
