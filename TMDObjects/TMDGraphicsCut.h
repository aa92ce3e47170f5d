#pragma once
// One decoded graphics object version (frame) shown with one palette version at one place of the
// graphics plane for a span of video frames.
#include "TMBPoint.h"
#include "TMBRect.h"
#include "TMDObject.h"

class TMDGraphicsFrame;
class TMDGraphicsPalette;

class TMDGraphicsCut : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDGraphicsCut, TMDObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions();
    // Owners (back-links): the step, the scene, the frame shown and the palette used.
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, step, Step)
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, scene, Scene)
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, frame, Frame)
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, palette, Palette)
    TMB_PROPERTY(uint32_t, inTimeIndex, InTimeIndex)
    TMB_PROPERTY(uint32_t, outTimeIndex, OutTimeIndex)
    // Where the frame's top-left corner lies on the graphics plane.
    TMB_PROPERTY(TMBPoint, framePixelOrigin, FramePixelOrigin)
    // The part of the frame shown, in frame pixels; empty for the whole frame.
    TMB_PROPERTY(TMBRect, frameCropBounds, FrameCropBounds)

    TMBRef<TMDGraphicsFrame> graphicsFrame() const;
    TMBRef<TMDGraphicsPalette> graphicsPalette() const;

    // Smallest in (or largest out) time index of the cuts in `cuts`, skipping not-found values;
    // not found when there is none.
    static uint32_t spanOfCuts(const TMBValue::Array& cuts, bool isIn);
};
