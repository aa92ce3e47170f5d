#include "TMDFuzzSupport.h"

#include <cstdlib>

TMB_TRANSACTION_CLASS_DEFINE(TMDFuzzRoot)

TMDFuzzRoot* beginFuzzInput() {
    static TMBRef<TMDFuzzRoot> root = [] {
        TMBRef<TMDFuzzRoot> made = TMBTransactionRootObject::createRoot<TMDFuzzRoot>();
        made->endTransactionWithUndoAction("");
        return made;
    }();
    root->beginTransaction();
    return root.get();
}

void check(bool condition) {
    if (!condition) std::abort();
}
