#pragma once
// A cut of an interactive graphics timeline: one button or effect object shown at its place.
#include "TMDGraphicsCut.h"

class TMDIGCut : public TMDGraphicsCut {
    TMB_TRANSACTION_CLASS(TMDIGCut, TMDGraphicsCut)
public:
    static TMBRef<TMDIGCut> cutWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDIGCut>(rootObject);
    }
};
