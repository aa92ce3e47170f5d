/*
 * Registers the transaction class and describes its one transaction property, shouldForceDisplay.
 */
#include "TMDPGCut.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPGCut)

TMBTransactionPropertyDescriptions TMDPGCut::transactionPropertyDescriptions() {
    return {TMBtpd::property("shouldForceDisplay").attributes("Tc,D")};
}
