#pragma once
// One decoded graphics object version (frame) shown with one palette version at one place of the
// graphics plane for a span of video frames.
#include <cstdint>

#include "TMBKeyValueObserving.h"
#include "TMBPoint.h"
#include "TMBRect.h"
#include "TMDObject.h"

class TMDGraphicsFrame;
class TMDGraphicsPalette;

class TMDGraphicsCut : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDGraphicsCut, TMDObject)
public:
    // Owners (back-links): the step, the scene, the frame shown and the palette used.
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, step, Step, TMBProperty::inverse("cuts"))
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, scene, Scene, TMBProperty::inverse("cuts"))
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, frame, Frame, TMBProperty::inverse("cuts"))
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, palette, Palette, TMBProperty::inverse("cuts"))
    // Setting a time index announces the change of the same key on the cut's step.
    TMB_PROPERTY_READONLY(uint32_t, inTimeIndex, InTimeIndex)
    TMB_PROPERTY_READONLY(uint32_t, outTimeIndex, OutTimeIndex)
    void setInTimeIndex(uint32_t inTimeIndex);
    void setOutTimeIndex(uint32_t outTimeIndex);
    // Where the frame's top-left corner lies on the graphics plane.
    TMB_PROPERTY(TMBPoint, framePixelOrigin, FramePixelOrigin)
    // The part of the frame shown, in frame pixels; empty for the whole frame. Setting it announces
    // the change of "sceneBounds" on the cut's scene.
    TMB_PROPERTY_READONLY(TMBRect, frameCropBounds, FrameCropBounds)
    void setFrameCropBounds(const TMBRect& frameCropBounds);

    TMBRef<TMDGraphicsFrame> graphicsFrame() const;
    TMBRef<TMDGraphicsPalette> graphicsPalette() const;

    // Smallest in (or largest out) time index of the cuts in `cuts`, skipping not-found values;
    // not found when there is none.
    static uint32_t spanOfCuts(const TMBTransactionArrayRange<TMDGraphicsCut>& cuts, bool isIn);
    // The same, kept in `last`: a value that differs from it is announced as a change of
    // "inTimeIndex" (or "outTimeIndex") on `owner` around storing it.
    static uint32_t trackedSpanOfCuts(const TMBTransactionArrayRange<TMDGraphicsCut>& cuts, bool isIn, const TMBObject* owner, uint32_t& last);
    // Will-change of the key on the object (when there is one), the change, did-change.
    template <class Change>
    static void announceChange(const TMBObject* object, const char* key, Change&& change);
};

template <class Change>
void TMDGraphicsCut::announceChange(const TMBObject* object, const char* key, Change&& change) {
    if (object) TMBKeyValueObserving::shared().willChangeValueForKey(*object, key);
    change();
    if (object) TMBKeyValueObserving::shared().didChangeValueForKey(*object, key);
}
