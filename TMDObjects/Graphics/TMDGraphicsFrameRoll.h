/*
 * Groups the frames of one object and answers time queries by walking them on each call. The pixel
 * size belongs to the roll because the coded pixels in a frame do not carry it, so decoding a
 * frame needs its roll.
 */
#pragma once
// All versions (frames) of one graphics object id within an epoch, with the object's pixel size.
#include "TMBSize.h"
#include "TMBKeyValueDependencies.h"
#include "TMDGraphicsFrame.h"
#include "TMDObject.h"

class TMDGraphicsFrameRoll : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsFrameRoll, TMDObject)
public:
    static TMBRef<TMDGraphicsFrameRoll> frameRollWithPixelSize(TMBSize pixelSize, const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, epoch, Epoch, TMBProperty::inverse("frameRolls"))
    TMB_ARRAY_PROPERTY(TMDGraphicsFrame, frames, Frames, TMBProperty::inverse("frameRoll"))
    TMB_PROPERTY_READONLY(TMBSize, framePixelSize, FramePixelSize)

    uint32_t inTimeIndex() const { return spanOfFrames(true); }
    uint32_t outTimeIndex() const { return spanOfFrames(false); }
    // Empty reference when the roll has no frames.
    TMBRef<TMDGraphicsFrame> lastFrame() const;

    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

private:
    uint32_t spanOfFrames(bool isIn) const;
};
