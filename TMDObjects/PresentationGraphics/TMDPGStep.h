#pragma once
// A step of a presentation graphics epoch: one composition, possibly an acquisition point.
#include "TMDGraphicsStep.h"

class TMDPGStep : public TMDGraphicsStep {
    TMB_TRANSACTION_CLASS(TMDPGStep, TMDGraphicsStep)
public:
    static TMBRef<TMDPGStep> stepWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDPGStep>(rootObject);
    }
    TMB_PROPERTY(bool, shouldAcquire, ShouldAcquire)
};
