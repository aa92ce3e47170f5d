/*
 * Describes a menu page: its button groups, effects, palette and the ids of the buttons used by
 * default or on timeout. Groups own the buttons, while the page keeps a second, non-owning
 * dictionary of them for direct lookup by id. Default and timeout buttons are stored as ids and
 * resolved at each call, so the result follows the current groups and buttons.
 */
#include "TMDIGPage.h"

#include <algorithm>

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGPage)

TMBTransactionPropertyDescriptions TMDIGPage::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("epoch", "pages").attributes("T@,R,D"),
        TMBtpd::property("userOpMask").attributes("TQ,D"),
        TMBtpd::property("frameRateDivider").attributes("TI,D"),
        TMBtpd::property("defaultSelectedButtonID").attributes("TI,D"),
        TMBtpd::property("shouldTimeoutActivateButton").attributes("Tc,D"),
        TMBtpd::property("timeoutActivatedButtonID").attributes("TI,D"),
        TMBtpd::property("palette", TMBPropertyNonOwning).attributes("T@,D"),
        TMBtpd::property("inEffects", TMDGraphicsTimeline::transactionClass()).attributes("T@,D"),
        TMBtpd::property("outEffects", TMDGraphicsTimeline::transactionClass()).attributes("T@,D"),
        TMBtpd::array("buttonGroups", "page", TMDIGButtonGroup::transactionClass()).attributes("T@,D").companion("T@,R,D"),
        TMBtpd::dictionary("buttons", "page", TMDIGButton::transactionClass(), TMBPropertyNonOwning)
            .attributes("T@,D")
            .companion("T@,R,D"),
    };
}

TMBRef<TMDIGPage> TMDIGPage::pageWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDIGPage> page = createWithRootObject<TMDIGPage>(rootObject);
    // New pages name neither button; without the marker both ids would read as a real id such as
    // zero.
    page->setPrimitiveDefaultSelectedButtonID(TMBNotFound32);
    page->setPrimitiveTimeoutActivatedButtonID(TMBNotFound32);
    return page;
}

TMBRef<TMDIGButton> TMDIGPage::buttonWithID(uint32_t buttonID) const {
    // An id the page does not know gives a null reference.
    return TMBCast<TMDIGButton>(buttons()->objectForKey(TMBValue(buttonID)).objectValue());
}

// The button counts only if it is also the default enabled one of its group, since a group shows
// one button at a time. If the page names 5 but that button's group has 7 as its default, the
// result is null.
TMBRef<TMDIGButton> TMDIGPage::defaultSelectedButton() const {
    uint32_t buttonID = defaultSelectedButtonID();
    if (buttonID == TMBNotFound32) return {};
    TMBRef<TMDIGButton> button = buttonWithID(buttonID);
    if (!button) return {};
    TMBRef<TMDIGButtonGroup> group = TMBCast<TMDIGButtonGroup>(button->buttonGroup());
    return group && group->defaultEnabledButtonID() == buttonID ? button : TMBRef<TMDIGButton>();
}

// Unlike the default selected button, this one need not be its group's default; it only has to
// exist on the page.
TMBRef<TMDIGButton> TMDIGPage::timeoutActivatedButton() const {
    uint32_t buttonID = timeoutActivatedButtonID();
    return buttonID == TMBNotFound32 ? TMBRef<TMDIGButton>() : buttonWithID(buttonID);
}

std::vector<TMBRef<TMDIGButton>> TMDIGPage::buttonsByID() const {
    std::vector<TMBRef<TMDIGButton>> list;
    for (const auto& [key, value] : buttons()->entries()) list.push_back(TMBCast<TMDIGButton>(value.objectValue()));
    // Sorting by id gives callers a fixed order that does not depend on how the dictionary keeps
    // its entries. The comparison dereferences both sides, so each entry must really be a button.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->buttonID() < b->buttonID(); });
    return list;
}
