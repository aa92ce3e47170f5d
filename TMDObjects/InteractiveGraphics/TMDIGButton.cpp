/*
 * Builds a menu button with its ids marked as not set, turns its stored command byte ranges into a
 * typed list, and finds neighbouring buttons by looking up their ids on the owning page.
 */
#include "TMDIGButton.h"

#include "TMDIGPage.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGButton)

TMBRef<TMDIGButton> TMDIGButton::buttonWithButtonID(uint32_t buttonID, const TMBTransactionObject* rootObject) {
    TMBRef<TMDIGButton> button = createWithRootObject<TMDIGButton>(rootObject);
    button->setPrimitiveButtonID(buttonID);
    // These strings must match the property names in the header. TMBNotFound32 is the value
    // neighbour() tests for, so a direction left unassigned leads nowhere.
    for (const char* key : {"userOpButtonNumber", "upButtonID", "downButtonID", "leftButtonID", "rightButtonID",
                            "selectedSoundID", "activatedSoundID"})
        button->setPrimitiveUnsignedInt(TMBNotFound32, key);
    button->setPrimitiveCommandSet(TMDCommandSet::commandSetWithCommands({}, rootObject));
    return button;
}

std::vector<TMBRange64> TMDIGButton::commandSourceRangeList() const {
    std::vector<TMBRange64> ranges;
    TMBValue value = commandSourceRanges();
    // Anything but an array, such as no value at all, gives an empty list.
    if (value.type() != TMBValue::Type::Array) return ranges;
    for (const TMBValue& range : value.arrayValue()) ranges.push_back(range.range64Value());
    return ranges;
}

TMBRef<TMDIGPage> TMDIGButton::igPage() const { return TMBCast<TMDIGPage>(page()); }

TMBRef<TMDIGButton> TMDIGButton::neighbour(uint32_t buttonID) const {
    if (buttonID == TMBNotFound32 || buttonID == this->buttonID()) return {};
    TMBRef<TMDIGPage> owner = igPage();
    return owner ? owner->buttonWithID(buttonID) : TMBRef<TMDIGButton>();
}
