/*
 * Derives the span of frames a timeline covers from its steps. Both ends come from one fold, which
 * takes the smallest in index or the largest out index. Nothing is cached, so the values depend on
 * the steps alone, as the key path list declares.
 */
#include "TMDGraphicsTimeline.h"

#include <algorithm>

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsTimeline)

TMBRef<TMDGraphicsTimeline> TMDGraphicsTimeline::timelineWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsTimeline>(rootObject);
}

uint32_t TMDGraphicsTimeline::foldedTimeIndex(bool isIn) const {
    uint32_t running = TMBNotFound32;
    for (std::size_t i = 0; i < countOfSteps(); ++i) {
        TMBRef<TMDGraphicsStep> step = objectInStepsAtIndex(i);
        uint32_t value = isIn ? step->inTimeIndex() : step->outTimeIndex();
        // Not-found means no value yet, so the next step replaces it: in indexes 7 and 3 give 3,
        // and no steps at all give not-found.
        if (running == TMBNotFound32)
            running = value;
        else
            running = isIn ? std::min(running, value) : std::max(running, value);
    }
    return running;
}

uint32_t TMDGraphicsTimeline::inTimeIndex() const { return foldedTimeIndex(true); }
uint32_t TMDGraphicsTimeline::outTimeIndex() const { return foldedTimeIndex(false); }

std::vector<std::string> TMDGraphicsTimeline::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"steps"};
    return {};
}
