#pragma once
// Support of the disc-object fuzzers: one committed tree shared by many inputs (a new tree per input
// would rebuild its class tables every time), replaced now and then so that objects inputs leave
// outside it are freed, and a check that aborts, so the fuzzer reports it.
#include "TMBTransactionRootObject.h"

class TMDFuzzRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMDFuzzRoot, TMBTransactionRootObject)
};

// The run's tree with a transaction begun for one input; the input cancels it when it is done.
TMDFuzzRoot* beginFuzzInput();
void check(bool condition);
