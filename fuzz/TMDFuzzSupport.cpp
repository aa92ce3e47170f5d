#include "TMDFuzzSupport.h"

#include <cstdlib>

TMB_TRANSACTION_CLASS_DEFINE(TMDFuzzRoot)

// Objects an input leaves outside the tree (a stream refused halfway, say) keep each other alive
// through their parent links until the tree goes, so the tree is replaced every so many inputs;
// otherwise a long run grows until it hits the memory limit.
constexpr unsigned inputsPerTree = 256;

TMDFuzzRoot* beginFuzzInput() {
    static TMBRef<TMDFuzzRoot> root;
    static unsigned inputs = 0;
    if (!root || ++inputs % inputsPerTree == 0) {
        root = nullptr;
        root = TMBTransactionRootObject::createRoot<TMDFuzzRoot>();
        root->endTransactionWithUndoAction("");
    }
    root->beginTransaction();
    return root.get();
}

void check(bool condition) {
    if (!condition) std::abort();
}
