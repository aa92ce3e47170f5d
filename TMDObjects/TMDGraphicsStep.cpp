/*
 * Describes a timeline step that owns its cuts and takes its start and end times from them, so
 * changing the cuts moves the step.
 */
#include "TMDGraphicsStep.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsStep)

TMBTransactionPropertyDescriptions TMDGraphicsStep::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("timeline", "steps").attributes("T@,R,D"),
        TMBtpd::array("cuts", "step", TMDGraphicsCut::transactionClass()).attributes("T@,D").companion("T@,R,D"),
    };
}

// The timeline and a remembered index go along with the cuts. Start and end use separate members,
// so neither overwrites the other's value.
uint32_t TMDGraphicsStep::inTimeIndex() const {
    return TMDGraphicsCut::trackedSpanOfCuts(cuts()->allObjects(), true, timeline().get(), lastInTimeIndex_);
}

uint32_t TMDGraphicsStep::outTimeIndex() const {
    return TMDGraphicsCut::trackedSpanOfCuts(cuts()->allObjects(), false, timeline().get(), lastOutTimeIndex_);
}

std::vector<std::string> TMDGraphicsStep::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"cuts"};
    return {};
}

