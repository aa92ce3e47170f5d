#pragma once
// What every object of one tree shares: the root, the transaction state (regular / independent,
// locked), the pass counter of the walks, the undo manager and the unnamed-undo bookkeeping, the
// substitutions of a running copy and the archive versions. It
// also lists every object reference of the tree, so that the tree is cleared when its root goes.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBTransactionClass.h"
#include "TMBTransactionPropertyDescription.h"
#include "TMBTransactionUndoAction.h"
#include "TMBUndoTarget.h"
#include "TMBValue.h"

class TMBTransactionClass;
class TMBTransactionObject;
class TMBTransactionObjectReference;
class TMBTransactionRootObject;
class TMBUndoManager;

class TMBTransactionContext final : public TMBObject, public TMBUndoTarget {
public:
    TMBTransactionContext();
    ~TMBTransactionContext() override;
    std::string className() const override { return "TMBTransactionContext"; }

    TMBTransactionRootObject* mutableRootObject() const { return mutableRoot_; }
    bool isTransactionInProgress() const { return inProgress_; }
    bool isIndependentInProgress() const { return independentInProgress_; }
    bool isTransactionContextLocked() const { return locked_; }
    bool hasAnyTransactionBegun() const { return locked_ && (inProgress_ || independentInProgress_); }
    uint32_t transactionID() const { return transactionID_; }
    TMBUndoManager* undoManager() const { return undoManager_; }
    const TMBRef<TMBTransactionUndoAction>& oldUnnamedUndo() const { return oldUnnamedUndo_; }
    const TMBRef<TMBTransactionUndoAction>& newUnnamedUndo() const { return newUnnamedUndo_; }

    // Transactions (main thread; the root forwards calls from other threads).
    bool beginTransaction();
    bool endTransaction(const std::string& undoName);
    void cancelTransaction();
    bool beginIndependentTransaction();
    void endIndependentTransaction();
    void setUndoManager(TMBUndoManager* undoManager);
    // The operation registered with the undo manager (operation name "undoTransaction:").
    void undoTransaction(const TMBRef<TMBTransactionUndoAction>& action);
    void performUndoOperation(const std::string& operation, const TMBValue& argument) override;

    // Copy of a subtree (main thread).
    TMBRef<TMBTransactionObject> copyObject(const TMBTransactionObject& object);
    // During a copy: immutable twin of an original → mutable twin of its copy.
    const std::unordered_map<const TMBTransactionObject*, TMBTransactionObject*>& propertyValueSubstitutions() const { return substitutions_; }

    // Archive support.
    uint32_t archivedObjectVersion() const { return archivedObjectVersion_; }
    void setArchivedObjectVersion(uint32_t version) { archivedObjectVersion_ = version; }
    uint32_t archivedPropertyVersion() const { return 2; }
    std::map<std::string, TMBTransactionPropertyDescriptions> archivedPropertyDescriptions;

    // Internal: tree bookkeeping.
    void setRoot(TMBTransactionRootObject* mutableRoot);
    void startInitialTransaction();
    void registerReference(TMBTransactionObjectReference* reference);
    void unregisterReference(TMBTransactionObjectReference* reference);
    void rootWillGoAway();
    uint32_t nextTransactionID() { return ++transactionID_; }

private:
    void walkFrom(TMBTransactionObjectReference* start, TMBTransactionUndoAction* undoAction,
                  TMBTransactionUndoAction* independentAction, bool cancel);
    void postRootNotification(const char* name, bool alsoImmutable) const;
    TMBTransactionObject* copyForSubstitutions(const TMBTransactionObject& original);
    void fillCopies(TMBTransactionObject* copyRoot);
    void exchangeAndPost(TMBRef<TMBTransactionUndoAction>& action);
    void registerUndo(const TMBRef<TMBTransactionUndoAction>& action);
    void removeUndoActions();

    TMBTransactionRootObject* mutableRoot_ = nullptr;
    bool inProgress_ = false, independentInProgress_ = false, locked_ = false;
    uint32_t transactionID_ = 0;
    TMBUndoManager* undoManager_ = nullptr;
    TMBRef<TMBTransactionUndoAction> oldUnnamedUndo_, newUnnamedUndo_;
    std::unordered_map<const TMBTransactionObject*, TMBTransactionObject*> substitutions_;
    std::vector<TMBRef<TMBTransactionObject>> copiesInProgress_;
    uint32_t archivedObjectVersion_ = 0;

    std::mutex registryLock_;
    TMBTransactionObjectReference* firstReference_ = nullptr;
};
