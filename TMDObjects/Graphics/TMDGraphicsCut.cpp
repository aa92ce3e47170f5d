/*
 * Announces changes of a cut's times and crop on the objects that own the cut, and computes the
 * time span that a set of cuts covers. The setters store through the primitive accessors between
 * will-change and did-change, so observers of a step or scene learn of it.
 */
#include "TMDGraphicsCut.h"

#include <algorithm>

#include "TMDGraphicsFrame.h"
#include "TMDGraphicsPalette.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsCut)

TMBRef<TMDGraphicsFrame> TMDGraphicsCut::graphicsFrame() const { return TMBCast<TMDGraphicsFrame>(frame()); }
TMBRef<TMDGraphicsPalette> TMDGraphicsCut::graphicsPalette() const { return TMBCast<TMDGraphicsPalette>(palette()); }

void TMDGraphicsCut::setInTimeIndex(uint32_t inTimeIndex) {
    announceChange(step().get(), "inTimeIndex", [&] { setPrimitiveInTimeIndex(inTimeIndex); });
}

void TMDGraphicsCut::setOutTimeIndex(uint32_t outTimeIndex) {
    announceChange(step().get(), "outTimeIndex", [&] { setPrimitiveOutTimeIndex(outTimeIndex); });
}

void TMDGraphicsCut::setFrameCropBounds(const TMBRect& frameCropBounds) {
    announceChange(scene().get(), "sceneBounds", [&] { setPrimitiveFrameCropBounds(frameCropBounds); });
}

// Reading a span can therefore send notifications: the first read that finds a time differs from
// the initial not-found value and is announced.
uint32_t TMDGraphicsCut::trackedSpanOfCuts(const TMBTransactionArrayRange<TMDGraphicsCut>& cuts, bool isIn, const TMBObject* owner, uint32_t& last) {
    uint32_t value = spanOfCuts(cuts, isIn);
    if (value != last) announceChange(owner, isIn ? "inTimeIndex" : "outTimeIndex", [&] { last = value; });
    return value;
}

uint32_t TMDGraphicsCut::spanOfCuts(const TMBTransactionArrayRange<TMDGraphicsCut>& cuts, bool isIn) {
    uint32_t result = TMBNotFound32;
    for (const TMBRef<TMDGraphicsCut>& cut : cuts) {
        uint32_t index = isIn ? cut->inTimeIndex() : cut->outTimeIndex();
        // The marker must not enter the comparison: in times 30, not found and 12 give 12.
        if (index == TMBNotFound32) continue;
        result = result == TMBNotFound32 ? index : isIn ? std::min(result, index) : std::max(result, index);
    }
    return result;
}
