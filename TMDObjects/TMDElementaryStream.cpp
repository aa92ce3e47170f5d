/*
 * Describes an elementary stream's pid and its link back to the clip info file whose
 * elementaryStreams holds it; clipInfo() reads that link as a typed primitive.
 */
#include "TMDElementaryStream.h"

#include "TMBtpd.h"
#include "TMDClipInfoFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDElementaryStream)

TMBTransactionPropertyDescriptions TMDElementaryStream::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("pid").attributes("TI,R,D"),
        TMBtpd::property("clipInfo", "elementaryStreams").attributes("T@,R,D"),
    };
}

TMBRef<TMDClipInfoFile> TMDElementaryStream::clipInfo() const { return primitiveObjectForKey<TMDClipInfoFile>("clipInfo"); }
