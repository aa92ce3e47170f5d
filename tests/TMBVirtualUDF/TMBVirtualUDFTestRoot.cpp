#include "TMBVirtualUDFTestRoot.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFTestRoot)

TMBTransactionPropertyDescriptions TMBVirtualUDFTestRoot::transactionPropertyDescriptions() {
    return {TMBtpd::property("volume").attributes("T@,D")};
}
