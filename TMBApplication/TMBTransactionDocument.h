#pragma once
// The base of documents that hold a transaction tree: it owns the document's progress operations
// (export, burn, summary) as their owner, and refuses to close while one of them runs, so that no
// worker reads a tree the document has let go. Whoever closes it shows the alert and may stop the work.
#include <QObject>

#include "TMBProgressOwner.h"

class TMBTransactionDocument : public QObject {
    Q_OBJECT
public:
    explicit TMBTransactionDocument(QObject* parent = nullptr) : QObject(parent) {}

    // The owner the document's progress operations are started for.
    TMBProgressOwner progressOwner() const { return TMBProgressOwner::forDocument(this); }
    bool hasRunningOperations() const;
    // documentShouldClose: false while operations of this document run.
    virtual bool documentShouldClose();
    // The alert's second button: stops every operation of the document; the document stays open.
    void stopOperations();
};
