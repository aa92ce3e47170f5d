#pragma once
// One menu page of an interactive graphics epoch: its button groups and buttons, default buttons,
// palette, animation rate and transition effects.
#include "TMDGraphicsPalette.h"
#include "TMDGraphicsTimeline.h"
#include "TMDIGButton.h"
#include "TMDIGButtonGroup.h"
#include "TMDObject.h"

class TMDIGPage : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDIGPage, TMDObject)
public:
    static TMBRef<TMDIGPage> pageWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, epoch, Epoch, TMBProperty::inverse("pages"))
    TMB_PROPERTY(uint64_t, userOpMask, UserOpMask)
    // Video frames per animation image; 0 = no animation.
    TMB_PROPERTY(uint32_t, frameRateDivider, FrameRateDivider)
    TMB_PROPERTY(uint32_t, defaultSelectedButtonID, DefaultSelectedButtonID)
    TMB_PROPERTY(bool, shouldTimeoutActivateButton, ShouldTimeoutActivateButton)
    TMB_PROPERTY(uint32_t, timeoutActivatedButtonID, TimeoutActivatedButtonID)
    // The palette version in force when the page was decoded (held, not owned).
    TMB_OBJECT_PROPERTY(TMDGraphicsPalette, palette, Palette, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMDGraphicsTimeline, inEffects, InEffects)
    TMB_OBJECT_PROPERTY(TMDGraphicsTimeline, outEffects, OutEffects)
    TMB_ARRAY_PROPERTY(TMDIGButtonGroup, buttonGroups, ButtonGroups, TMBProperty::inverse("page"))
    // All buttons of the page by id (held; the groups own them).
    TMB_DICTIONARY_PROPERTY(TMDIGButton, buttons, Buttons, TMBProperty::nonOwning | TMBProperty::inverse("page"))

    TMBRef<TMDIGButton> buttonWithID(uint32_t buttonID) const;
    // The default selected button, only when it is the default enabled button of its group.
    TMBRef<TMDIGButton> defaultSelectedButton() const;
    TMBRef<TMDIGButton> timeoutActivatedButton() const;
    // Buttons in ascending id order.
    std::vector<TMBRef<TMDIGButton>> buttonsByID() const;
};
