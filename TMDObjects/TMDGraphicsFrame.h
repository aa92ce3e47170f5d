#pragma once
// One version of a graphics object: its run-length coded pixels as the object definition carries
// them, and the cuts that show it.
#include "TMDGraphicsCut.h"
#include "TMDObject.h"

class TMDGraphicsFrame : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDGraphicsFrame, TMDObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions();
    static TMBRef<TMDGraphicsFrame> frameWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, frameRoll, FrameRoll)
    TMB_ARRAY_PROPERTY(TMDGraphicsCut, cuts, Cuts)
    TMB_PROPERTY(TMBValue::Bytes, pixelData, PixelData)

    uint32_t inTimeIndex() const { return TMDGraphicsCut::spanOfCuts(cuts()->allObjects(), true); }
    uint32_t outTimeIndex() const { return TMDGraphicsCut::spanOfCuts(cuts()->allObjects(), false); }
};
