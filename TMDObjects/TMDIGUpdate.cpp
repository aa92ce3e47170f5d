/*
 * Describes a timed change to a menu epoch, holding the pages it brings by key; unlike the epoch's
 * own pages, these name no link back.
 */
#include "TMDIGUpdate.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGUpdate)

TMBTransactionPropertyDescriptions TMDIGUpdate::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("epoch", "updates").attributes("T@,R,D"),
        TMBtpd::property("inTimeIndex").attributes("TI,D"),
        TMBtpd::dictionary("pages", TMDIGPage::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::property("shouldAcquire").attributes("Tc,D"),
    };
}
