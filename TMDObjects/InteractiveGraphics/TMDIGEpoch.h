#pragma once
// An epoch of an interactive graphics stream: its menu type (with the stream position of the byte
// that holds it), time-outs, pages and later updates.
#include "TMDGraphicsEpoch.h"
#include "TMDIGPage.h"
#include "TMDIGUpdate.h"

class TMDIGEpoch : public TMDGraphicsEpoch {
    TMB_TRANSACTION_CLASS(TMDIGEpoch, TMDGraphicsEpoch)
public:
    enum MenuType : uint32_t { multiplexedMenu = 0, alwaysOnMenu = 1, popUpMenu = 2 };

    static TMBRef<TMDIGEpoch> epochWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDIGEpoch>(rootObject);
    }
    TMB_PROPERTY_READONLY(uint32_t, menuType, MenuType)
    // Values above 2 are a programming error.
    void setMenuType(uint32_t menuType);
    // The stream file position of the menu type byte (a TMBRange64 of length 1), or none.
    TMB_PROPERTY(TMBValue, menuTypeSourceRange, MenuTypeSourceRange)
    TMB_PROPERTY(uint8_t, menuTypeSourceByte, MenuTypeSourceByte)
    // The composition's stream model byte as read, kept whole: for a multiplexed menu the menu type
    // does not say whether the user interface model is pop-up (bit 6).
    TMB_PROPERTY(uint8_t, compositionModelByte, CompositionModelByte)
    TMB_PROPERTY(uint32_t, displayTimeLength, DisplayTimeLength)
    TMB_PROPERTY(uint32_t, interactionTimeLength, InteractionTimeLength)
    TMB_PROPERTY(uint32_t, pageTimeLength, PageTimeLength)
    TMB_ARRAY_PROPERTY(TMDIGPage, pages, Pages, TMBProperty::inverse("epoch"))
    TMB_ARRAY_PROPERTY(TMDIGUpdate, updates, Updates, TMBProperty::inverse("epoch"))

    uint32_t inTimeIndex() const override { return 0; }
    // The largest of 1, the timeline's own out time index and every update's time + 1.
    uint32_t outTimeIndex() const override;
    uint32_t maximumPageCount() const { return 255; }
    uint32_t maximumFrameRollCount() const override { return 4096; }
    uint32_t maximumPaletteRollCount() const override { return 256; }
    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
};
