#pragma once
// Saves a tree of transaction objects as one archive: the context's merged class descriptions with
// "descriptionVersion" 2 and the root's "objectVersion", then the committed state of the root and of
// every object reachable from it in an object table (identity kept, cycles through back-links
// included), serialised as CBOR. Transient and absent values are left out.
#include <memory>

#include "TMBValue.h"

class TMBTransactionRootObject;

class TMBTransactionArchiver {
public:
    // archivedRootObject: the archive's bytes, or null when some value cannot be archived (an
    // object of a class without a registered coder). Main thread, between transactions.
    static std::shared_ptr<const TMBValue::Bytes> archivedRootObject(const TMBTransactionRootObject& root);

    bool hasEncodingError() const { return hasEncodingError_; }

private:
    std::shared_ptr<const TMBValue::Bytes> archive(const TMBTransactionRootObject& root);
    bool hasEncodingError_ = false;
};
