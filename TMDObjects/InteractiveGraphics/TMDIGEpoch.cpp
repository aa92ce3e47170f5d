/*
 * Checks the menu type of an epoch, works out where its timeline ends, counting later updates as
 * well as steps, and names the keys that this end depends on.
 */
#include "TMDIGEpoch.h"

#include <algorithm>

#include "TMBFailure.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGEpoch)

void TMDIGEpoch::setMenuType(uint32_t menuType) {
    if (menuType > popUpMenu) TMB_FAIL("TMDIGEpoch", "setMenuType:", "Invalid IG epoch menu type");
    setPrimitiveMenuType(menuType);
}

uint32_t TMDIGEpoch::outTimeIndex() const {
    uint32_t out = 1;
    uint32_t own = TMDGraphicsTimeline::outTimeIndex();
    if (own != TMBNotFound32) out = std::max(out, own);
    for (std::size_t i = 0; i < countOfUpdates(); ++i) {
        uint32_t updateTime = objectInUpdatesAtIndex(i)->inTimeIndex();
        // An update at frame 25 needs the epoch to last until 26. The test keeps the largest
        // 32-bit time from wrapping to 0.
        if (updateTime < 0xFFFFFFFFu) out = std::max(out, updateTime + 1);
    }
    return out;
}

std::vector<std::string> TMDIGEpoch::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    // inTimeIndex() is the constant 0, so no other key can change it.
    if (key == "inTimeIndex") return {};
    if (key == "outTimeIndex") return {"steps", "updates"};
    return TMDGraphicsEpoch::keyPathsForValuesAffectingValueForKey(key);
}
