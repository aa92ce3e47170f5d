#pragma once
// A step of an interactive graphics timeline (button animation image or page effect).
#include "TMDGraphicsStep.h"

class TMDIGStep : public TMDGraphicsStep {
    TMB_TRANSACTION_CLASS(TMDIGStep, TMDGraphicsStep)
public:
    static TMBRef<TMDIGStep> stepWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDIGStep>(rootObject);
    }
};
