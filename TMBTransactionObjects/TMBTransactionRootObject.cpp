/*
 * Forwards the transaction operations of a root object to its tree's context, which does the work.
 * Calls that begin, end or cancel a transaction, or set the undo manager, go through runAndWait,
 * while the plain queries read the context directly. No transaction state is kept here.
 */
#include "TMBTransactionRootObject.h"

#include "TMBMainThread.h"
#include "TMBTransactionContext.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBTransactionRootObject)

uint32_t TMBTransactionRootObject::transactionArchiveVersion() const { return transactionContext()->archivedObjectVersion(); }

bool TMBTransactionRootObject::beginTransaction() {
    bool result = false;
    // The lambda writes the caller's local by reference, which works only because runAndWait
    // returns after the lambda has run.
    TMBMainThread::runAndWait([&] { result = transactionContext()->beginTransaction(); });
    return result;
}

bool TMBTransactionRootObject::endTransactionWithUndoAction(const std::string& undoName) {
    bool result = false;
    TMBMainThread::runAndWait([&] { result = transactionContext()->endTransaction(undoName); });
    return result;
}

void TMBTransactionRootObject::cancelTransaction() {
    TMBMainThread::runAndWait([&] { transactionContext()->cancelTransaction(); });
}

bool TMBTransactionRootObject::beginIndependentTransaction() {
    bool result = false;
    TMBMainThread::runAndWait([&] { result = transactionContext()->beginIndependentTransaction(); });
    return result;
}

void TMBTransactionRootObject::endIndependentTransaction() {
    TMBMainThread::runAndWait([&] { transactionContext()->endIndependentTransaction(); });
}

bool TMBTransactionRootObject::setUndoManager(TMBUndoManager* undoManager) {
    TMBMainThread::runAndWait([&] { transactionContext()->setUndoManager(undoManager); });
    // Answers true whatever the context did, since nothing is read back from its setter.
    return true;
}

TMBUndoManager* TMBTransactionRootObject::undoManager() const { return transactionContext()->undoManager(); }

bool TMBTransactionRootObject::hasAnyTransactionBegun() const { return transactionContext()->hasAnyTransactionBegun(); }
