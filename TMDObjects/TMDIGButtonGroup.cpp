/*
 * Keeps a page's buttons by id together with the id of the one enabled by default. The default is
 * stored as an id and looked up on demand, so it may name a button the group does not hold.
 * Changing it also affects the page, which is told around the write.
 */
#include "TMDIGButtonGroup.h"

#include "TMBKeyValueObserving.h"
#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGButtonGroup)

TMBTransactionPropertyDescriptions TMDIGButtonGroup::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("page", "buttonGroups").attributes("T@,R,D"),
        TMBtpd::dictionary("buttons", "buttonGroup", TMDIGButton::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::property("defaultEnabledButtonID").attributes("TI,D"),
    };
}

TMBRef<TMDIGButtonGroup> TMDIGButtonGroup::buttonGroupWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDIGButtonGroup> group = createWithRootObject<TMDIGButtonGroup>(rootObject);
    // Zero could be a real button id, so a new group needs the explicit marker for having no
    // default.
    group->setPrimitiveDefaultEnabledButtonID(TMBNotFound32);
    return group;
}

void TMDIGButtonGroup::setDefaultEnabledButtonID(uint32_t buttonID) {
    // An unchanged id returns early, so observers of the page get no needless notice.
    if (buttonID == defaultEnabledButtonID()) return;
    TMBRef<TMDObject> owner = page();
    TMBKeyValueObserving& observing = TMBKeyValueObserving::shared();
    if (owner) {
        observing.willChangeValueForKey(*owner, "defaultEnabledButtonID");
        // The page's default selected button depends on this group's default, so it can change
        // although the page's own id does not. The did calls mirror these will calls in reverse
        // order, keeping the pairs nested.
        observing.willChangeValueForKey(*owner, "defaultSelectedButton");
    }
    setPrimitiveDefaultEnabledButtonID(buttonID);
    if (owner) {
        observing.didChangeValueForKey(*owner, "defaultSelectedButton");
        observing.didChangeValueForKey(*owner, "defaultEnabledButtonID");
    }
}

TMBRef<TMDIGButton> TMDIGButtonGroup::defaultEnabledButton() const {
    uint32_t buttonID = defaultEnabledButtonID();
    if (buttonID == TMBNotFound32) return {};
    return TMBCast<TMDIGButton>(buttons()->objectForKey(TMBValue(buttonID)).objectValue());
}
