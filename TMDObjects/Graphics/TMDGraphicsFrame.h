#pragma once
// One version of a graphics object: its run-length coded pixels as the object definition carries
// them, and the cuts that show it.
#include "TMBKeyValueDependencies.h"
#include "TMDGraphicsCut.h"
#include "TMDObject.h"

class TMDGraphicsFrame : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsFrame, TMDObject)
public:
    static TMBRef<TMDGraphicsFrame> frameWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, frameRoll, FrameRoll, TMBProperty::inverse("frames"))
    TMB_ARRAY_PROPERTY(TMDGraphicsCut, cuts, Cuts, TMBProperty::nonOwning | TMBProperty::inverse("frame"))
    TMB_PROPERTY(TMBValue::Bytes, pixelData, PixelData)

    // The span of the cuts; a value that differs from the one computed last is announced as a
    // change on the frame roll.
    uint32_t inTimeIndex() const {
        return TMDGraphicsCut::trackedSpanOfCuts(cuts(), true, frameRoll().get(), lastInTimeIndex_);
    }
    uint32_t outTimeIndex() const {
        return TMDGraphicsCut::trackedSpanOfCuts(cuts(), false, frameRoll().get(), lastOutTimeIndex_);
    }
    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

private:
    mutable uint32_t lastInTimeIndex_ = TMBNotFound32, lastOutTimeIndex_ = TMBNotFound32;
};
