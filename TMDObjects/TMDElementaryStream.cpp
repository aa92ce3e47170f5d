#include "TMDElementaryStream.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDElementaryStream)

TMBTransactionPropertyDescriptions TMDElementaryStream::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("pid").attributes("TI,R,D"),
        TMBtpd::property("clipInfo", "elementaryStreams").attributes("T@,R,D"),
    };
}
