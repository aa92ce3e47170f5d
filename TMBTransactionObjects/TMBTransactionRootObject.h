#pragma once
// Root of a tree of transaction objects: owns the tree's context and offers the transaction
// operations. Callable from any thread: the work runs on the main thread and the caller waits.
#include <cstdint>
#include <string>

#include "TMBTransactionObject.h"

class TMBUndoManager;

class TMBTransactionRootObject : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBTransactionRootObject, TMBTransactionObject)
public:
    static constexpr const char* BeginTransactionNotification = "TMBTransactionRootObject::BeginTransaction";
    static constexpr const char* CommitImmediateNotification = "TMBTransactionRootObject::CommitImmediate";
    static constexpr const char* CommitUndoableNotification = "TMBTransactionRootObject::CommitUndoable";
    static constexpr const char* CommitTransactionNotification = "TMBTransactionRootObject::CommitTransaction";
    static constexpr const char* EndTransactionNotification = "TMBTransactionRootObject::EndTransaction";
    static constexpr const char* CommitIndependentNotification = "TMBTransactionRootObject::CommitIndependent";
    static constexpr const char* UndoTransactionNotification = "TMBTransactionRootObject::UndoTransaction";

    // A new tree whose root is a new T (mutable twin), with its first transaction open: the creator
    // sets the initial values and children, then ends it (normally as an unnamed commit).
    template <class T>
    static TMBRef<T> createRoot() { return TMBTransactionObject::createWithRootObject<T>(nullptr); }

    // The format version of this kind of root (archives); 0 here.
    virtual uint32_t transactionObjectVersion() const { return 0; }
    // Whether an archive saved with this object version can be read into this kind of root.
    virtual bool acceptsArchiveVersion(uint32_t objectVersion) const { return true; }
    // The object version of the archive this root was read from; 0 for a new root.
    uint32_t transactionArchiveVersion() const;

    bool beginTransaction();
    // An empty name commits without an undo step of its own (unnamed).
    bool endTransactionWithUndoAction(const std::string& undoName);
    void cancelTransaction();
    bool beginIndependentTransaction();
    void endIndependentTransaction();
    bool setUndoManager(TMBUndoManager* undoManager);
    TMBUndoManager* undoManager() const;
    bool hasAnyTransactionBegun() const;
};
