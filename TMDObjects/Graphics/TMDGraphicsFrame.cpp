/*
 * Creates frames and ties their time span to their cuts.
 */
#include "TMDGraphicsFrame.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsFrame)

TMBRef<TMDGraphicsFrame> TMDGraphicsFrame::frameWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsFrame>(rootObject);
}

std::vector<std::string> TMDGraphicsFrame::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    // Both indexes are computed from the cuts, so observers must follow that array.
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"cuts"};
    return {};
}
