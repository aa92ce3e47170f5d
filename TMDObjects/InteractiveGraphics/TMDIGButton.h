#pragma once
// One button of a menu page: its neighbours, its state animations, sounds, navigation commands and
// where those command bytes lie in the stream file.
#include <vector>

#include "TMBRange64.h"
#include "TMDCommandSet.h"
#include "TMDGraphicsTimeline.h"
#include "TMDObject.h"

class TMDIGPage;
class TMDIGButtonGroup;

class TMDIGButton : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDIGButton, TMDObject)
public:
    // A button with an empty command set and every other id not set (0x7FFFFFFF).
    static TMBRef<TMDIGButton> buttonWithButtonID(uint32_t buttonID, const TMBTransactionObject* rootObject);

    TMB_OBJECT_PROPERTY_READONLY(TMDObject, page, Page, TMBProperty::inverse("buttons"))
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, buttonGroup, ButtonGroup, TMBProperty::inverse("buttons"))
    TMB_PROPERTY_READONLY(uint32_t, buttonID, ButtonID)
    TMB_PROPERTY(uint32_t, userOpButtonNumber, UserOpButtonNumber)
    TMB_PROPERTY(bool, shouldAutoActivate, ShouldAutoActivate)
    TMB_PROPERTY(uint32_t, upButtonID, UpButtonID)
    TMB_PROPERTY(uint32_t, downButtonID, DownButtonID)
    TMB_PROPERTY(uint32_t, leftButtonID, LeftButtonID)
    TMB_PROPERTY(uint32_t, rightButtonID, RightButtonID)
    TMB_OBJECT_PROPERTY(TMDGraphicsTimeline, normalAnimation, NormalAnimation)
    TMB_OBJECT_PROPERTY(TMDGraphicsTimeline, selectedAnimation, SelectedAnimation)
    TMB_OBJECT_PROPERTY(TMDGraphicsTimeline, activatedAnimation, ActivatedAnimation)
    TMB_PROPERTY(bool, shouldNormalRepeat, ShouldNormalRepeat)
    TMB_PROPERTY(bool, shouldSelectedRepeat, ShouldSelectedRepeat)
    TMB_PROPERTY(uint32_t, selectedSoundID, SelectedSoundID)
    TMB_PROPERTY(uint32_t, activatedSoundID, ActivatedSoundID)
    TMB_OBJECT_PROPERTY_READONLY(TMDCommandSet, commandSet, CommandSet, TMBProperty::inverse("button"))
    // An array of TMBRange64 values: the stream file ranges holding the command bytes, in order.
    TMB_PROPERTY(TMBValue, commandSourceRanges, CommandSourceRanges)
    std::vector<TMBRange64> commandSourceRangeList() const;

    // Neighbours on the page; none when not set, unknown or the button itself.
    TMBRef<TMDIGButton> upButton() const { return neighbour(upButtonID()); }
    TMBRef<TMDIGButton> downButton() const { return neighbour(downButtonID()); }
    TMBRef<TMDIGButton> leftButton() const { return neighbour(leftButtonID()); }
    TMBRef<TMDIGButton> rightButton() const { return neighbour(rightButtonID()); }
    TMBRef<TMDIGPage> igPage() const;

private:
    TMBRef<TMDIGButton> neighbour(uint32_t buttonID) const;
};
