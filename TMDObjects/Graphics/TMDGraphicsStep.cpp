/*
 * Derives a step's time span from its cuts through one shared helper, which is also handed the
 * result remembered from the last call.
 */
#include "TMDGraphicsStep.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsStep)

uint32_t TMDGraphicsStep::inTimeIndex() const {
    return TMDGraphicsCut::trackedSpanOfCuts(cuts(), true, timeline().get(), lastInTimeIndex_);
}

uint32_t TMDGraphicsStep::outTimeIndex() const {
    return TMDGraphicsCut::trackedSpanOfCuts(cuts(), false, timeline().get(), lastOutTimeIndex_);
}

std::vector<std::string> TMDGraphicsStep::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    // Both values are computed from the cuts, so they depend on that key.
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"cuts"};
    return {};
}

