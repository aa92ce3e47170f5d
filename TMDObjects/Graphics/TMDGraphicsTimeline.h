#pragma once
// An animation or composition timeline of decoded graphics: its steps (cuts shown together, in
// time order) and scenes (areas of the graphics plane), with the span of frames it covers.
#include "TMBKeyValueDependencies.h"
#include "TMDGraphicsScene.h"
#include "TMDGraphicsStep.h"
#include "TMDObject.h"

class TMDGraphicsTimeline : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsTimeline, TMDObject)
public:
    static TMBRef<TMDGraphicsTimeline> timelineWithRootObject(const TMBTransactionObject* rootObject);
    TMB_ARRAY_PROPERTY(TMDGraphicsStep, steps, Steps, TMBProperty::inverse("timeline"))
    TMB_ARRAY_PROPERTY(TMDGraphicsScene, scenes, Scenes, TMBProperty::inverse("timeline"))

    // Folded over the steps in order: a step without cuts makes the running out index not-found
    // until a later step replaces it.
    virtual uint32_t inTimeIndex() const;
    virtual uint32_t outTimeIndex() const;
    virtual uint32_t maximumSceneCount() const { return 2; }
    virtual uint32_t maximumValidStepCount() const { return 1; }
    virtual uint32_t maximumActiveStepCount() const { return 1; }

    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

private:
    uint32_t foldedTimeIndex(bool isIn) const;
};
