/*
 * Describes the stored shape of an epoch: a link back to its stream, its start time within the
 * stream, and the frame and palette rolls it owns, which point back through their epoch property.
 */
#include "TMDGraphicsEpoch.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsEpoch)

TMBTransactionPropertyDescriptions TMDGraphicsEpoch::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("stream", "epochs").attributes("T@,R,D"),
        TMBtpd::property("inStreamTimeIndex").attributes("TI,D"),
        TMBtpd::array("frameRolls", "epoch", TMDGraphicsFrameRoll::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::array("paletteRolls", "epoch", TMDGraphicsPaletteRoll::transactionClass()).attributes("T@,D").companion("T@,R,D"),
    };
}
