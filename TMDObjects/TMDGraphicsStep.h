#pragma once
// One step of a graphics timeline: the cuts shown together, spanning the frames of its cuts.
#include "TMDGraphicsCut.h"
#include "TMDObject.h"

class TMDGraphicsStep : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDGraphicsStep, TMDObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions();
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, timeline, Timeline)
    TMB_ARRAY_PROPERTY(TMDGraphicsCut, cuts, Cuts)

    // Smallest in and largest out time index of the cuts; not found without cuts.
    uint32_t inTimeIndex() const;
    uint32_t outTimeIndex() const;
    virtual uint32_t maximumCutCount() const { return 2; }
};
