/*
 * Binds a window to the immutable twin of a transaction root and makes its changes through the
 * mutable twin. Changing the root moves the two notification observers along with it. A plain
 * change is a begin followed by an end; a change with states first commits the old states in a
 * transaction of its own, then opens the real one, and stores the new states just before that one
 * ends. Failures to begin or end are reported through errorPresented.
 */
#include "TMBWinController.h"

#include "TMBApplicationStrings.h"
#include "TMBNotificationCenter.h"

TMBWinController::TMBWinController(QObject* parent) : QObject(parent) {}

TMBWinController::~TMBWinController() { stopObserving(); }

void TMBWinController::stopObserving() {
    TMBNotificationCenter& center = TMBNotificationCenter::defaultCenter();
    if (endObserver_) center.removeObserver(endObserver_);
    if (undoObserver_) center.removeObserver(undoObserver_);
    // Zero stands for no observer, so a second call, such as the destructor's, removes nothing
    // twice.
    endObserver_ = undoObserver_ = 0;
}

void TMBWinController::setRootObject(const TMBRef<TMBTransactionRootObject>& root) {
    // Either twin may be passed in; comparing immutable twins makes setting the same root again a
    // no-op.
    TMBRef<TMBTransactionRootObject> shown = root ? TMBRef<TMBTransactionRootObject>(root->immutableRootObject()) : root;
    if (shown == rootObject_) return;
    // This hook still sees the old root through rootObject(), with its observers in place.
    rootObjectWillChangeTo(shown);
    stopObserving();
    // Keeps the old root alive until rootObjectDidChangeFrom has returned, when the new root is
    // already set and observed.
    TMBRef<TMBTransactionRootObject> old = std::move(rootObject_);
    rootObject_ = shown;
    if (rootObject_) {
        TMBNotificationCenter& center = TMBNotificationCenter::defaultCenter();
        endObserver_ = center.addObserver(TMBTransactionRootObject::EndTransactionNotification, rootObject_.get(), [this](const TMBNotification&) {
            // The flag hides the end of the preliminary states commit, so subclasses hear only of
            // the real change.
            if (!isInStateTransaction_) didEndTransaction();
        });
        undoObserver_ = center.addObserver(TMBTransactionRootObject::UndoTransactionNotification, rootObject_.get(), [this](const TMBNotification&) {
            if (!isInStateTransaction_) didUndoTransaction();
        });
    }
    rootObjectDidChangeFrom(old);
}

TMBTransactionRootObject* TMBWinController::mutableRoot() const { return rootObject_ ? rootObject_->mutableRootObject() : nullptr; }

void TMBWinController::presentTransactionFailure() {
    emit errorPresented(QString::fromStdString(TMBApplicationStrings::table().text(TMBApplicationMessage::transactionFailed)));
}

TMBTransactionRootObject* TMBWinController::beginTransaction() {
    TMBTransactionRootObject* root = mutableRoot();
    if (!root || !root->beginTransaction()) {
        presentTransactionFailure();
        return nullptr;
    }
    return root;
}

bool TMBWinController::endTransaction() { return endTransactionWithUndoAction(""); }

bool TMBWinController::endTransactionWithUndoAction(const std::string& undoName) {
    TMBTransactionRootObject* root = mutableRoot();
    if (root && root->endTransactionWithUndoAction(undoName)) return true;
    // A failed end is cancelled here, so a caller that gets false has no transaction left to end.
    if (root) root->cancelTransaction();
    presentTransactionFailure();
    return false;
}

bool TMBWinController::beginIndependentTransaction() {
    TMBTransactionRootObject* root = mutableRoot();
    if (root && root->beginIndependentTransaction()) return true;
    presentTransactionFailure();
    return false;
}

void TMBWinController::endIndependentTransaction() {
    // Without a root this does nothing and presents nothing, unlike the begin methods.
    if (TMBTransactionRootObject* root = mutableRoot()) root->endIndependentTransaction();
}

void TMBWinController::storeStates(const TMBValue::Dictionary& states) {
    // Replaces the whole dictionary rather than merging into it. The root is not tested here: both
    // callers have made sure it exists.
    mutableRoot()->setPrimitiveValue(TMBValue(states), rootObjectKeyPathStates());
}

// The unnamed commit of the states before the change; its notifications stay with the base.
bool TMBWinController::commitStates(const TMBValue::Dictionary& states) {
    // Set before the begin and cleared after the end on success and failure alike; left set, it
    // would silence later notifications.
    isInStateTransaction_ = true;
    bool committed = beginTransaction() != nullptr;
    if (committed) {
        storeStates(states);
        committed = endTransaction();
    }
    isInStateTransaction_ = false;
    return committed;
}

TMBTransactionRootObject* TMBWinController::beginTransactionWithStates(const TMBValue::Dictionary& states) {
    // The failure has already been presented by the commit, so null is returned without a second
    // report.
    if (!commitStates(states)) return nullptr;
    return beginTransaction();
}

TMBTransactionRootObject* TMBWinController::beginTransactionWithState(const TMBValue& state, const std::string& key) {
    return beginTransactionWithStates(TMBValue::Dictionary{{TMBValue(key), state}});
}

bool TMBWinController::endTransactionWithStates(const TMBValue::Dictionary& states, const std::string& undoName) {
    if (!mutableRoot()) return false;
    // Stored while the caller's transaction is still open, so that the states belong to the same
    // undo step as the change.
    storeStates(states);
    return endTransactionWithUndoAction(undoName);
}

bool TMBWinController::endTransactionWithState(const TMBValue& state, const std::string& key, const std::string& undoName) {
    return endTransactionWithStates(TMBValue::Dictionary{{TMBValue(key), state}}, undoName);
}

TMBValue::Dictionary TMBWinController::committedStates() const {
    TMBValue::Dictionary states;
    // Without a root the result is an empty dictionary.
    if (!rootObject_) return states;
    const std::string key = rootObjectKeyPathStates();
    for (const TMBValue& name : rootObject_->primitiveKeyEnumeratorOfKey(key)) states.emplace(name, rootObject_->primitiveObjectForKey(name, key));
    return states;
}
