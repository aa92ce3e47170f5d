/*
 * Registers the transaction class and describes its one transaction property, shouldAcquire.
 */
#include "TMDPGStep.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPGStep)

TMBTransactionPropertyDescriptions TMDPGStep::transactionPropertyDescriptions() {
    return {TMBtpd::property("shouldAcquire").attributes("Tc,D")};
}
