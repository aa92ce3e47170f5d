#pragma once
// A cut of a presentation graphics epoch: one subtitle object, possibly forced on.
#include "TMDGraphicsCut.h"

class TMDPGCut : public TMDGraphicsCut {
    TMB_TRANSACTION_CLASS(TMDPGCut, TMDGraphicsCut)
public:
    static TMBRef<TMDPGCut> cutWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDPGCut>(rootObject);
    }
    TMB_PROPERTY(bool, shouldForceDisplay, ShouldForceDisplay)
};
