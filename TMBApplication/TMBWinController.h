#pragma once
// The base of window controllers bound to a document's transaction root: it follows the root the
// document shows, makes the window's changes as transactions of that root (presenting a failure
// once), records the window's state with them so that undo restores what the user was looking at,
// and passes the root's end-of-transaction and undo notifications to its subclass. Main thread only.
#include <QObject>
#include <string>

#include "TMBRef.h"
#include "TMBTransactionRootObject.h"
#include "TMBValue.h"

class TMBWinController : public QObject {
    Q_OBJECT
public:
    explicit TMBWinController(QObject* parent = nullptr);
    ~TMBWinController() override;

    // The root shown (an immutable twin), or none.
    const TMBRef<TMBTransactionRootObject>& rootObject() const { return rootObject_; }
    void setRootObject(const TMBRef<TMBTransactionRootObject>& root);
    bool isInStateTransaction() const { return isInStateTransaction_; }

    // Transactions on the root's mutable twin. begin answers the mutable root, or null (presented).
    TMBTransactionRootObject* beginTransaction();
    bool endTransaction();
    bool endTransactionWithUndoAction(const std::string& undoName);
    bool beginIndependentTransaction();
    void endIndependentTransaction();
    // State transactions: the states before the change are committed without a name first, so that
    // undoing the named change restores them with the model.
    TMBTransactionRootObject* beginTransactionWithStates(const TMBValue::Dictionary& states);
    TMBTransactionRootObject* beginTransactionWithState(const TMBValue& state, const std::string& key);
    bool endTransactionWithStates(const TMBValue::Dictionary& states, const std::string& undoName);
    bool endTransactionWithState(const TMBValue& state, const std::string& key, const std::string& undoName);

    // The states dictionary of the shown root (committed values).
    TMBValue::Dictionary committedStates() const;

signals:
    // A transaction failed; the window presents the text as a sheet.
    void errorPresented(const QString& text);

protected:
    // The key, on the root, of the dictionary that holds the window's state.
    virtual std::string rootObjectKeyPathStates() const = 0;
    virtual void rootObjectWillChangeTo(const TMBRef<TMBTransactionRootObject>& root) {}
    virtual void rootObjectDidChangeFrom(const TMBRef<TMBTransactionRootObject>& root) {}
    virtual void didEndTransaction() {}
    virtual void didUndoTransaction() {}

private:
    TMBTransactionRootObject* mutableRoot() const;
    void presentTransactionFailure();
    void storeStates(const TMBValue::Dictionary& states);
    bool commitStates(const TMBValue::Dictionary& states);
    void stopObserving();

    TMBRef<TMBTransactionRootObject> rootObject_;
    bool isInStateTransaction_ = false;
    uint64_t endObserver_ = 0;
    uint64_t undoObserver_ = 0;
};
