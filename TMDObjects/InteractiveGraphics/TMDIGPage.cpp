/*
 * Creates a menu page with no default or time-out button set, and resolves button ids through the
 * page's own dictionary rather than by searching its groups.
 */
#include "TMDIGPage.h"

#include <algorithm>

TMB_TRANSACTION_CLASS_DEFINE(TMDIGPage)

TMBRef<TMDIGPage> TMDIGPage::pageWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDIGPage> page = createWithRootObject<TMDIGPage>(rootObject);
    page->setPrimitiveDefaultSelectedButtonID(TMBNotFound32);
    page->setPrimitiveTimeoutActivatedButtonID(TMBNotFound32);
    return page;
}

TMBRef<TMDIGButton> TMDIGPage::buttonWithID(uint32_t buttonID) const {
    return TMBCast<TMDIGButton>(buttons()->objectForKey(TMBValue(buttonID)).objectValue());
}

TMBRef<TMDIGButton> TMDIGPage::defaultSelectedButton() const {
    uint32_t buttonID = defaultSelectedButtonID();
    if (buttonID == TMBNotFound32) return {};
    TMBRef<TMDIGButton> button = buttonWithID(buttonID);
    if (!button) return {};
    // The button must also be the one its group enables by default: with a default id of 5 in a
    // group whose default enabled id is 7, the result is none.
    TMBRef<TMDIGButtonGroup> group = TMBCast<TMDIGButtonGroup>(button->buttonGroup());
    return group && group->defaultEnabledButtonID() == buttonID ? button : TMBRef<TMDIGButton>();
}

TMBRef<TMDIGButton> TMDIGPage::timeoutActivatedButton() const {
    uint32_t buttonID = timeoutActivatedButtonID();
    // The group is not consulted here, so a button that is not its group's default is returned
    // too.
    return buttonID == TMBNotFound32 ? TMBRef<TMDIGButton>() : buttonWithID(buttonID);
}

std::vector<TMBRef<TMDIGButton>> TMDIGPage::buttonsByID() const {
    std::vector<TMBRef<TMDIGButton>> list;
    for (const auto& [key, value] : buttons()->entries()) list.push_back(TMBCast<TMDIGButton>(value.objectValue()));
    // Sorted by the buttons' own ids, so the dictionary's order does not matter.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->buttonID() < b->buttonID(); });
    return list;
}
