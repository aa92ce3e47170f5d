#pragma once
// One step of a graphics timeline: the cuts shown together, spanning the frames of its cuts.
#include "TMBKeyValueDependencies.h"
#include "TMDGraphicsCut.h"
#include "TMDObject.h"

class TMDGraphicsStep : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsStep, TMDObject)
public:
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, timeline, Timeline, TMBProperty::inverse("steps"))
    TMB_ARRAY_PROPERTY(TMDGraphicsCut, cuts, Cuts, TMBProperty::inverse("step"))

    // Smallest in and largest out time index of the cuts; not found without cuts. A value that
    // differs from the one computed last is announced as a change on the timeline.
    uint32_t inTimeIndex() const;
    uint32_t outTimeIndex() const;
    virtual uint32_t maximumCutCount() const { return 2; }
    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

private:
    mutable uint32_t lastInTimeIndex_ = TMBNotFound32, lastOutTimeIndex_ = TMBNotFound32;
};
