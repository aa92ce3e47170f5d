/*
 * Describes one object version: its pixel bytes, a link to its frame roll and the cuts that show
 * it. Cuts belong to their steps, so the array here is non-owning.
 */
#include "TMDGraphicsFrame.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsFrame)

TMBTransactionPropertyDescriptions TMDGraphicsFrame::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("frameRoll", "frames").attributes("T@,R,D"),
        TMBtpd::array("cuts", "frame", TMDGraphicsCut::transactionClass(), TMBPropertyNonOwning)
            .attributes("T@,D")
            .companion("T@,R,D"),
        TMBtpd::property("pixelData").attributes("T@,C,D"),
    };
}

TMBRef<TMDGraphicsFrame> TMDGraphicsFrame::frameWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsFrame>(rootObject);
}

std::vector<std::string> TMDGraphicsFrame::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    // Both times are computed from the cuts, so observers of either must be told when the cuts
    // change.
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"cuts"};
    return {};
}
