#pragma once
// One area (window) of the graphics plane in a timeline and the cuts drawn into it.
#include "TMBKeyValueDependencies.h"
#include "TMBRect.h"
#include "TMDGraphicsCut.h"
#include "TMDObject.h"

class TMDGraphicsScene : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsScene, TMDObject)
public:
    static TMBRef<TMDGraphicsScene> sceneWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, timeline, Timeline, TMBProperty::inverse("scenes"))
    TMB_ARRAY_PROPERTY(TMDGraphicsCut, cuts, Cuts, TMBProperty::nonOwning | TMBProperty::inverse("scene"))

    // The smallest rectangle holding the crop rectangles of the cuts (empty ones skipped once a
    // rectangle is found); empty without cuts.
    TMBRect sceneBounds() const;
    uint32_t maximumActiveCutCount() const { return 2; }
    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
};
