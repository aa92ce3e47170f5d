#include "TMDGraphicsStep.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsStep)

TMBTransactionPropertyDescriptions TMDGraphicsStep::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("timeline", "steps").attributes("T@,R,D"),
        TMBtpd::array("cuts", "step", TMDGraphicsCut::transactionClass()).attributes("T@,D").companion("T@,R,D"),
    };
}

uint32_t TMDGraphicsStep::inTimeIndex() const { return TMDGraphicsCut::spanOfCuts(cuts()->allObjects(), true); }
uint32_t TMDGraphicsStep::outTimeIndex() const { return TMDGraphicsCut::spanOfCuts(cuts()->allObjects(), false); }
