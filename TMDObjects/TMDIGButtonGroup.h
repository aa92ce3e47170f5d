#pragma once
// A group of buttons of a page of which one at a time is shown, with its default enabled button.
#include "TMDIGButton.h"
#include "TMDObject.h"

class TMDIGButtonGroup : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDIGButtonGroup, TMDObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions();
    static TMBRef<TMDIGButtonGroup> buttonGroupWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, page, Page)
    // Button id → button.
    TMB_DICTIONARY_PROPERTY(TMDIGButton, buttons, Buttons)
    TMB_PROPERTY(uint32_t, defaultEnabledButtonID, DefaultEnabledButtonID)

    // The button with the default enabled id when it belongs to this group.
    TMBRef<TMDIGButton> defaultEnabledButton() const;
};
