/*
 * Creates a button group without a default button, looks the default up among the group's own
 * buttons, and announces a changed default on the owning page, whose defaultSelectedButton()
 * depends on it.
 */
#include "TMDIGButtonGroup.h"

#include "TMBKeyValueObserving.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGButtonGroup)

TMBRef<TMDIGButtonGroup> TMDIGButtonGroup::buttonGroupWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDIGButtonGroup> group = createWithRootObject<TMDIGButtonGroup>(rootObject);
    group->setPrimitiveDefaultEnabledButtonID(TMBNotFound32);
    return group;
}

void TMDIGButtonGroup::setDefaultEnabledButtonID(uint32_t buttonID) {
    if (buttonID == defaultEnabledButtonID()) return;
    // The owner is read once so that both halves of the notification reach the same page. A group
    // not yet on a page changes without any announcement.
    TMBRef<TMDObject> owner = page();
    TMBKeyValueObserving& observing = TMBKeyValueObserving::shared();
    if (owner) {
        observing.willChangeValueForKey(*owner, "defaultEnabledButtonID");
        observing.willChangeValueForKey(*owner, "defaultSelectedButton");
    }
    setPrimitiveDefaultEnabledButtonID(buttonID);
    // The did calls mirror the will calls in reverse, so the two notifications nest.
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
