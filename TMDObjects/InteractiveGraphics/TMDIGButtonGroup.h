#pragma once
// A group of buttons of a page of which one at a time is shown, with its default enabled button.
#include "TMDIGButton.h"
#include "TMDObject.h"

class TMDIGButtonGroup : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDIGButtonGroup, TMDObject)
public:
    static TMBRef<TMDIGButtonGroup> buttonGroupWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, page, Page, TMBProperty::inverse("buttonGroups"))
    // Button id → button.
    TMB_DICTIONARY_PROPERTY(TMDIGButton, buttons, Buttons, TMBProperty::inverse("buttonGroup"))
    TMB_PROPERTY_READONLY(uint32_t, defaultEnabledButtonID, DefaultEnabledButtonID)
    // A new value is announced on the page as changes of "defaultEnabledButtonID" and
    // "defaultSelectedButton" (which shows only its group's default enabled button).
    void setDefaultEnabledButtonID(uint32_t buttonID);

    // The button with the default enabled id when it belongs to this group.
    TMBRef<TMDIGButton> defaultEnabledButton() const;
};
