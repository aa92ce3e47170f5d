/*
 * Declares the ordered versions of one palette within an epoch, with access to the newest one and
 * to the time span the versions cover together.
 */
#pragma once
// All versions of one palette id within an epoch, in version order.
#include "TMDGraphicsPalette.h"
#include "TMDObject.h"

class TMDGraphicsPaletteRoll : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDGraphicsPaletteRoll, TMDObject)
public:
    static TMBTransactionPropertyDescriptions transactionPropertyDescriptions();
    static TMBRef<TMDGraphicsPaletteRoll> paletteRollWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, epoch, Epoch)
    TMB_ARRAY_PROPERTY(TMDGraphicsPalette, palettes, Palettes)

    TMBRef<TMDGraphicsPalette> lastPalette() const;
    uint32_t inTimeIndex() const { return spanOfPalettes(true); }
    uint32_t outTimeIndex() const { return spanOfPalettes(false); }

private:
    // Serves both time indexes, true for the start and false for the end; not found when no
    // palette has a time.
    uint32_t spanOfPalettes(bool isIn) const;
};
