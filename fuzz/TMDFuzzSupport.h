#pragma once
// Support of the disc-object fuzzers: one committed tree for the whole run (a new tree per input
// would rebuild its class tables every time) and a check that aborts, so the fuzzer reports it.
#include "TMBTransactionRootObject.h"

class TMDFuzzRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMDFuzzRoot, TMBTransactionRootObject)
};

// The run's tree with a transaction begun for one input; the input cancels it when it is done.
TMDFuzzRoot* beginFuzzInput();
void check(bool condition);
