/*
 * Describes a menu epoch with its pages, updates and time limits, and works out when it ends. The
 * end covers both the steps of the underlying timeline and the updates, since an update can come
 * after the last step. Observers of the end time therefore depend on both collections.
 */
#include "TMDIGEpoch.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGEpoch)

TMBTransactionPropertyDescriptions TMDIGEpoch::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("menuType").attributes("TI,R,D"),
        TMBtpd::property("menuTypeSourceRange").attributes("T@,D"),
        TMBtpd::property("menuTypeSourceByte").attributes("TC,D"),
        TMBtpd::property("compositionModelByte").attributes("TC,D"),
        TMBtpd::property("displayTimeLength").attributes("TI,D"),
        TMBtpd::property("interactionTimeLength").attributes("TI,D"),
        TMBtpd::property("pageTimeLength").attributes("TI,D"),
        TMBtpd::array("pages", "epoch", TMDIGPage::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::array("updates", "epoch", TMDIGUpdate::transactionClass()).attributes("T@,D").companion("T@,R,D"),
    };
}

void TMDIGEpoch::setMenuType(uint32_t menuType) {
    // The value is checked before it is stored, so an unknown type never reaches the property;
    // popUpMenu is the highest one accepted.
    if (menuType > popUpMenu) TMB_FAIL("TMDIGEpoch", "setMenuType:", "Invalid IG epoch menu type");
    setPrimitiveMenuType(menuType);
}

// An update lasts at least one frame. With the timeline ending at 40 and updates at 10 and 90, the
// result is 91; with neither steps nor updates it is 1, so the end is never zero.
uint32_t TMDIGEpoch::outTimeIndex() const {
    uint32_t out = 1;
    uint32_t own = TMDGraphicsTimeline::outTimeIndex();
    if (own != TMBNotFound32) out = std::max(out, own);
    for (std::size_t i = 0; i < countOfUpdates(); ++i) {
        uint32_t updateTime = objectInUpdatesAtIndex(i)->inTimeIndex();
        // Adding one to the largest 32-bit value would wrap to zero, so such an update is left
        // out.
        if (updateTime < 0xFFFFFFFFu) out = std::max(out, updateTime + 1);
    }
    return out;
}

std::vector<std::string> TMDIGEpoch::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    // The start time follows no other key here, so the base class is not asked about it.
    if (key == "inTimeIndex") return {};
    if (key == "outTimeIndex") return {"steps", "updates"};
    return TMDGraphicsEpoch::keyPathsForValuesAffectingValueForKey(key);
}
