#pragma once
// The changes of one commit: at most one atom per storage record (in recording order), the undo
// name, and the unnamed changes that belong before it (extraUndo). Registered with the undo manager.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBTransactionUndoAtom.h"

class TMBTransactionUndoAction final : public TMBObject {
public:
    explicit TMBTransactionUndoAction(std::string undoName);
    TMBTransactionUndoAction(const TMBTransactionUndoAction&) = delete;
    TMBTransactionUndoAction& operator=(const TMBTransactionUndoAction&) = delete;
    std::string className() const override { return "TMBTransactionUndoAction"; }

    const std::string& undoName() const { return undoName_; }
    const TMBRef<TMBTransactionUndoAction>& extraUndo() const { return extraUndo_; }
    void setExtraUndo(TMBRef<TMBTransactionUndoAction> action) { extraUndo_ = std::move(action); }
    // What the action keeps alive while an undo manager holds it (the context it targets).
    void setOwner(TMBRef<TMBObject> owner) { owner_ = std::move(owner); }
    std::size_t atomCount() const { return atoms_.size(); }

    // Raises "Duplicate undo atom property" for a second atom of the same record.
    void addUndoAtom(TMBTransactionUndoAtom atom);
    void commitMutations();
    void postMutations() const;
    void undoMutations();
    // Takes the atoms of another action for records that have none here (the first recorded wins).
    void mergeUndoAtomsFromAction(const TMBTransactionUndoAction& other);

private:
    std::string undoName_;
    TMBRef<TMBTransactionUndoAction> extraUndo_;
    TMBRef<TMBObject> owner_;
    void buildIndex();

    uint32_t serial_;
    std::vector<TMBTransactionUndoAtom> atoms_;
    // Records with an atom here; built when first needed (merging), not while a commit records atoms.
    std::unordered_map<const TMBTransactionProperty*, std::size_t> index_;
    bool hasIndex_ = false;
};
