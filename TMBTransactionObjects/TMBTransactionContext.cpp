/*
 * Runs transactions, undo and subtree copies for one object tree. A begin call takes the lock
 * shared by regular and independent transactions; ending one walks the references from the root,
 * hands them undo actions, then commits and posts those actions, while cancelling walks without
 * actions. With an undo manager set, a named regular commit becomes an undo step, and unnamed ones
 * are gathered to travel with the next named step. Copying first creates the new pairs and then
 * fills them through a substitution table.
 */
#include "TMBTransactionContext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBNotificationCenter.h"
#include "TMBTransactionClass.h"
#include "TMBTransactionFunctions.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectReference.h"
#include "TMBTransactionRootObject.h"
#include "TMBUndoManager.h"

namespace {
constexpr const char* undoOperation = "undoTransaction:";
}

TMBTransactionContext::TMBTransactionContext() = default;

TMBTransactionContext::~TMBTransactionContext() = default;

// ---------------------------------------------------------------------------------------------
// Tree bookkeeping

void TMBTransactionContext::setRoot(TMBTransactionRootObject* mutableRoot) { mutableRoot_ = mutableRoot; }

// Sets the same flags as beginTransaction, but without testing the lock or posting a notification.
void TMBTransactionContext::startInitialTransaction() {
    inProgress_ = true;
    locked_ = true;
}

// The list links live in the references themselves. A new reference goes to the head and must not
// be listed already, since its own previous link is not reset here.
void TMBTransactionContext::registerReference(TMBTransactionObjectReference* reference) {
    std::lock_guard lock(registryLock_);
    reference->nextInContext = firstReference_;
    if (firstReference_) firstReference_->previousInContext = reference;
    firstReference_ = reference;
}

void TMBTransactionContext::unregisterReference(TMBTransactionObjectReference* reference) {
    std::lock_guard lock(registryLock_);
    // Without a previous link the reference is either the head or not listed; comparing with the
    // head makes removing an unlisted reference harmless to the list.
    if (reference->previousInContext) reference->previousInContext->nextInContext = reference->nextInContext;
    else if (firstReference_ == reference) firstReference_ = reference->nextInContext;
    if (reference->nextInContext) reference->nextInContext->previousInContext = reference->previousInContext;
    reference->previousInContext = reference->nextInContext = nullptr;
}

// The root's pair is going: every record of the tree is cleared, which breaks the parent back-link
// cycles so that the whole tree goes with it. Undo entries of the tree are removed.
void TMBTransactionContext::rootWillGoAway() {
    // Must run before the pointer to the undo manager is cleared, because the removal goes through
    // it.
    removeUndoActions();
    undoManager_ = nullptr;
    oldUnnamedUndo_.reset();
    newUnnamedUndo_.reset();
    // Counted references are collected under the lock and cleared after it is released:
    // unregisterReference takes the same non-recursive mutex, and the references must outlive the
    // clearing of their neighbours.
    std::vector<TMBRef<TMBTransactionObjectReference>> all;
    {
        std::lock_guard lock(registryLock_);
        for (TMBTransactionObjectReference* r = firstReference_; r; r = r->nextInContext)
            if (r->immutableObject() != static_cast<TMBTransactionObject*>(nullptr) && r->retainCount() > 0) all.emplace_back(r);
    }
    for (const auto& r : all) r->clearAllProperties();
    mutableRoot_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Transactions

void TMBTransactionContext::postRootNotification(const char* name, bool alsoImmutable) const {
    // Once the root has gone there is no sender left, so nothing is posted.
    if (!mutableRoot_) return;
    TMBNotificationCenter& center = TMBNotificationCenter::defaultCenter();
    center.post(name, TMBRef<TMBObject>(mutableRoot_));
    if (alsoImmutable) center.post(name, TMBRef<TMBObject>(mutableRoot_->immutableSelf()));
}

// Returns false while a transaction of either kind holds the lock, so transactions do not nest.
bool TMBTransactionContext::beginTransaction() {
    if (locked_) return false;
    inProgress_ = true;
    locked_ = true;
    postRootNotification(TMBTransactionRootObject::BeginTransactionNotification, false);
    return true;
}

bool TMBTransactionContext::beginIndependentTransaction() {
    if (locked_) return false;
    independentInProgress_ = true;
    locked_ = true;
    return true;
}

// Depth-first walk with an explicit stack, so deep trees do not use up the call stack. Visits
// receive the walk and can queue further references in it.
void TMBTransactionContext::walkFrom(TMBTransactionObjectReference* start, TMBTransactionUndoAction* undoAction,
                                     TMBTransactionUndoAction* independentAction, bool cancel) {
    TMBTransactionWalk walk;
    walk.transactionID = nextTransactionID();
    walk.pending.push_back(start);
    while (!walk.pending.empty()) {
        TMBTransactionObjectReference* reference = walk.pending.back();
        walk.pending.pop_back();
        // A reference queued by two parents is popped twice; the second time it already carries
        // this walk's number and is skipped. This relies on the visit stamping the reference.
        if (reference->transactionID == walk.transactionID) continue;
        if (cancel) reference->cancelTransaction(walk);
        else reference->enterTransaction(undoAction, independentAction, walk);
    }
}

// Fails if only an independent transaction is open. The commit notifications go out before the
// walk, while the lock is still held.
bool TMBTransactionContext::endTransaction(const std::string& undoName) {
    if (!locked_ || !inProgress_)
        TMB_FAIL("TMBTransactionContext", "endTransactionWithUndoAction:", "Cannot end transaction when no transaction in progress");
    postRootNotification(undoName.empty() ? TMBTransactionRootObject::CommitImmediateNotification
                                          : TMBTransactionRootObject::CommitUndoableNotification,
                         false);
    postRootNotification(TMBTransactionRootObject::CommitTransactionNotification, false);
    TMBRef<TMBTransactionUndoAction> action = TMBMake<TMBTransactionUndoAction>(undoName);
    // Receives the independent changes, which are committed and posted below but not offered to
    // the undo manager.
    TMBRef<TMBTransactionUndoAction> independent = TMBMake<TMBTransactionUndoAction>(std::string());
    walkFrom(mutableRoot_->transactionObjectReference(), action.get(), independent.get(), false);
    // Both actions are committed before either is posted, so observers told about one change find
    // the others in place too.
    action->commitMutations();
    independent->commitMutations();
    if (undoManager_) {
        // An unnamed commit creates no undo step. Two in a row, u1 and u2, end up merged in
        // newUnnamedUndo_.
        if (undoName.empty()) {
            if (newUnnamedUndo_) newUnnamedUndo_->mergeUndoAtomsFromAction(*action);
            else newUnnamedUndo_ = action;
        } else {
            // A following named commit moves u1+u2 to oldUnnamedUndo_, attaches it to its own
            // action as extra undo and empties both fields, so the next step starts afresh.
            if (newUnnamedUndo_) {
                if (oldUnnamedUndo_) oldUnnamedUndo_->mergeUndoAtomsFromAction(*newUnnamedUndo_);
                else oldUnnamedUndo_ = newUnnamedUndo_;
                newUnnamedUndo_.reset();
            }
            if (oldUnnamedUndo_) {
                action->setExtraUndo(oldUnnamedUndo_);
                oldUnnamedUndo_.reset();
            }
            registerUndo(action);
        }
    }
    action->postMutations();
    independent->postMutations();
    // The flags are cleared before the end notification, so an observer of it can already begin
    // another transaction.
    inProgress_ = false;
    locked_ = false;
    postRootNotification(TMBTransactionRootObject::EndTransactionNotification, true);
    return true;
}

void TMBTransactionContext::endIndependentTransaction() {
    if (!locked_ || !independentInProgress_)
        TMB_FAIL("TMBTransactionContext", "endIndependentTransaction", "Cannot end transaction when no transaction in progress");
    postRootNotification(TMBTransactionRootObject::CommitIndependentNotification, false);
    TMBRef<TMBTransactionUndoAction> independent = TMBMake<TMBTransactionUndoAction>(std::string());
    // No regular undo action is passed, and the result is not registered for undo.
    walkFrom(mutableRoot_->transactionObjectReference(), nullptr, independent.get(), false);
    independent->commitMutations();
    independent->postMutations();
    independentInProgress_ = false;
    locked_ = false;
}

// Tests just the lock, so it ends a regular or an independent transaction alike. The walk gets no
// undo actions, and no root notification is posted.
void TMBTransactionContext::cancelTransaction() {
    if (!locked_) TMB_FAIL("TMBTransactionContext", "cancelTransaction", "Cannot cancel transaction when no transaction locked");
    walkFrom(mutableRoot_->transactionObjectReference(), nullptr, nullptr, true);
    inProgress_ = false;
    independentInProgress_ = false;
    locked_ = false;
}

// ---------------------------------------------------------------------------------------------
// Undo

void TMBTransactionContext::registerUndo(const TMBRef<TMBTransactionUndoAction>& action) {
    // The undo manager gets this context as a plain pointer, while the action is given a counted
    // reference to it. The caller must have checked that an undo manager is set.
    action->setOwner(TMBRef<TMBObject>(this));
    undoManager_->registerUndo(this, undoOperation, TMBValue(action));
    undoManager_->setActionName(action->undoName());
}

void TMBTransactionContext::removeUndoActions() {
    if (undoManager_) undoManager_->removeAllActionsWithTarget(this);
}

void TMBTransactionContext::setUndoManager(TMBUndoManager* undoManager) {
    // Setting the same manager again must return here, or the undo steps and gathered unnamed
    // undos would be lost.
    if (undoManager == undoManager_) return;
    removeUndoActions();
    undoManager_ = undoManager;
    oldUnnamedUndo_.reset();
    newUnnamedUndo_.reset();
    // Now acts on the new manager, removing entries it may already hold for this context.
    removeUndoActions();
}

void TMBTransactionContext::performUndoOperation(const std::string& operation, const TMBValue& argument) {
    if (operation != undoOperation)
        TMB_FAIL("TMBTransactionContext", "performUndoOperation", TMBFormat("Unknown undo operation “%@”", operation));
    undoTransaction(argument.object<TMBTransactionUndoAction>());
}

// Drops just the context's reference: an action that is also a step's extra undo survives there
// for redo, while one held in newUnnamedUndo_ alone is gone.
void TMBTransactionContext::exchangeAndPost(TMBRef<TMBTransactionUndoAction>& action) {
    action->undoMutations();
    action->postMutations();
    action.reset();
}

// One action serves both directions, as undoMutations is also what redo calls. Example: unnamed u,
// then named step B. Undoing B leaves u applied and parks it in oldUnnamedUndo_; undoing the step
// before B first reverts u. Redoing that earlier step leaves u reverted, and redoing B applies u
// and then B.
void TMBTransactionContext::undoTransaction(const TMBRef<TMBTransactionUndoAction>& action) {
    if (!mutableRoot_) return;  // a step left behind by a tree that has gone
    if (locked_) TMB_FAIL("TMBTransactionContext", "undoTransaction:", "Cannot undo transaction when transaction locked");
    if (!undoManager_) TMB_FAIL("TMBTransactionContext", "undoTransaction:", "Cannot undo transaction without undo manager");
    if (!action) TMB_FAIL("TMBTransactionContext", "undoTransaction:", "Undo action is required");
    if (undoManager_->isRedoing()) {
        // Unnamed changes made since the last step lie on top of it and have to be reverted first.
        if (newUnnamedUndo_) exchangeAndPost(newUnnamedUndo_);
        if (oldUnnamedUndo_) {
            if (oldUnnamedUndo_ != action->extraUndo())
                TMB_FAIL("TMBTransactionContext", "undoTransaction:", "Old unnamed undos must match redo unnamed undos");
            // The parked changes were not reverted by the undo, so redo must just forget them;
            // applying them here would reverse them.
            oldUnnamedUndo_.reset();
        } else if (action->extraUndo()) {
            action->extraUndo()->undoMutations();
            action->extraUndo()->postMutations();
        }
    } else {
        // Newest first: unnamed changes since the last undo, then those parked by it, then the
        // step itself.
        if (newUnnamedUndo_) exchangeAndPost(newUnnamedUndo_);
        if (oldUnnamedUndo_) exchangeAndPost(oldUnnamedUndo_);
        oldUnnamedUndo_ = action->extraUndo();
    }
    action->undoMutations();
    // Registers the same action again, so that the opposite step can run it.
    registerUndo(action);
    action->postMutations();
    postRootNotification(TMBTransactionRootObject::UndoTransactionNotification, true);
}

// ---------------------------------------------------------------------------------------------
// Copy

TMBRef<TMBTransactionObject> TMBTransactionContext::copyObject(const TMBTransactionObject& object) {
    // Yields an empty reference for a mutable twin, for the root itself and after the root has
    // gone.
    if (!mutableRoot_ || !object.isImmutable() || object.immutableSelf() == mutableRoot_->immutableSelf()) return {};
    substitutions_.clear();
    // The root stands for itself while pairs are created, so the search stops there. The entry is
    // removed before filling, or the root would be filled and initialised as if it were a copy.
    substitutions_[mutableRoot_->immutableSelf()] = mutableRoot_;
    TMBRef<TMBTransactionObject> copy;
    try {
        copy = copyForSubstitutions(object);
        substitutions_.erase(mutableRoot_->immutableSelf());
        fillCopies(copy.get());
    } catch (...) {
        substitutions_.clear();
        throw;
    }
    substitutions_.clear();
    return copy;
}

// Creates the pair of a copy for every original reachable through owning, copied properties.
TMBTransactionObject* TMBTransactionContext::copyForSubstitutions(const TMBTransactionObject& start) {
    TMBTransactionObject* result = nullptr;
    std::vector<const TMBTransactionObject*> pending{&start};
    // The substitution table holds plain pointers, so new pairs need a counted reference until
    // their parents' records hold them.
    std::vector<TMBRef<TMBTransactionObject>> keep;
    while (!pending.empty()) {
        const TMBTransactionObject* original = pending.back();
        pending.pop_back();
        // An original reached along two paths, or through a cycle, gets one copy.
        if (substitutions_.count(original)) continue;
        const TMBTransactionClass& objectClass = original->objectTransactionClass();
        if (!objectClass.isConcrete())
            TMB_FAIL("TMBTransactionContext", "copy", TMBFormat("Cannot copy object of abstract class “%@”", objectClass.name()));
        TMBTransactionObject* copy = TMBTransactionObject::makeTwinPair(objectClass, this, false);
        keep.emplace_back(copy);
        substitutions_[original] = copy;
        if (!result) result = copy;
        TMBTransactionObjectReference* from = original->transactionObjectReference();
        TMBTransactionObjectReference* to = copy->transactionObjectReference();
        for (std::size_t i = 0; i < from->propertyCount(); ++i) {
            const TMBTransactionProperty& p = from->propertyAtIndex(i);
            // Filling pairs properties by index, so both sides must agree on kind, ownership and
            // copying.
            const uint32_t compared = TMBPropertyKindMask | TMBPropertyNonOwning | TMBPropertyNotCopied;
            if ((p.propertyOptions() & compared) != (to->propertyAtIndex(i).propertyOptions() & compared))
                TMB_FAIL("TMBTransactionContext", "copyObjectForSubstitutions", "Incompatible options for copied property");
            if (p.propertyOptions() & (TMBPropertyNonOwning | TMBPropertyNotCopied)) continue;
            p.forEachCommittedObject([&](const TMBValue& value) {
                // Values that are not transaction objects, or that belong to another context, get
                // no copy of their own.
                auto* object = TMBto_transactionObject(value.objectPointer());
                if (object && object->transactionContext() == this) pending.push_back(object->immutableSelf());
            });
        }
    }
    // Kept alive until the records of the copies hold them.
    copiesInProgress_ = std::move(keep);
    return result;
}

void TMBTransactionContext::fillCopies(TMBTransactionObject*) {
    // Runs after the pairs exist, so properties can refer to each other's copies in whatever order
    // the table yields them.
    uint32_t id = nextTransactionID();
    for (const auto& [original, copy] : substitutions_) {
        TMBTransactionObjectReference* to = copy->transactionObjectReference();
        if (to->transactionID == id) continue;
        to->transactionID = id;
        TMBTransactionObjectReference* from = original->transactionObjectReference();
        for (std::size_t i = 0; i < from->propertyCount(); ++i) to->propertyAtIndex(i).copyObjectsFromProperty(from->propertyAtIndex(i));
    }
    // A separate loop, so that init finds the other copies filled as well.
    for (const auto& [original, copy] : substitutions_) copy->immutableSelf()->init();
    copiesInProgress_.clear();
}
