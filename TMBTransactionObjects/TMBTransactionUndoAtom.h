#pragma once
// One undone-or-redone change: a storage record and the other committed value of that record (for
// a collection, a snapshot collection). Undo and redo exchange it with the record's committed value.
// The atom keeps the record's twin pair alive.
#include "TMBRef.h"
#include "TMBTransactionObjectReference.h"
#include "TMBValue.h"

class TMBTransactionProperty;

class TMBTransactionUndoAtom {
public:
    TMBTransactionUndoAtom(TMBTransactionProperty* property, TMBValue value);

    TMBTransactionProperty& undoProperty() const { return *property_; }
    const TMBValue& undoValue() const { return value_; }

    void commitMutation();  // committed := working (commit of a transaction)
    void undoMutation();    // exchange (undo and redo)
    void postMutation() const;

private:
    TMBTransactionProperty* property_;
    TMBRef<TMBTransactionObjectReference> owner_;
    TMBValue value_;
};
