/*
 * Collects the versions of one palette and derives from them the time span in which the palette is
 * in use. The roll stores no times of its own; both ends are worked out from its palettes on each
 * call.
 */
#include "TMDGraphicsPaletteRoll.h"

#include <algorithm>

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsPaletteRoll)

TMBTransactionPropertyDescriptions TMDGraphicsPaletteRoll::transactionPropertyDescriptions() {
    return {
        TMBtpd::property("epoch", "paletteRolls").attributes("T@,R,D"),
        TMBtpd::array("palettes", "paletteRoll", TMDGraphicsPalette::transactionClass()).attributes("T@,D").companion("T@,R,D"),
    };
}

TMBRef<TMDGraphicsPaletteRoll> TMDGraphicsPaletteRoll::paletteRollWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsPaletteRoll>(rootObject);
}

// The newest version sits at the end of the array; an empty roll gives a null reference.
TMBRef<TMDGraphicsPalette> TMDGraphicsPaletteRoll::lastPalette() const {
    std::size_t count = countOfPalettes();
    return count ? objectInPalettesAtIndex(count - 1) : TMBRef<TMDGraphicsPalette>();
}

// Takes the smallest in or the largest out index. Palettes spanning 10 to 20 and 25 to 40 give 10
// and 40.
uint32_t TMDGraphicsPaletteRoll::spanOfPalettes(bool isIn) const {
    uint32_t result = TMBNotFound32;
    for (std::size_t i = 0; i < countOfPalettes(); ++i) {
        TMBRef<TMDGraphicsPalette> palette = objectInPalettesAtIndex(i);
        uint32_t index = isIn ? palette->inTimeIndex() : palette->outTimeIndex();
        // A palette without a time must not take part in the comparison as if the marker were a
        // frame index.
        if (index == TMBNotFound32) continue;
        // The first index found replaces the not-found marker; only later ones are compared with
        // it.
        result = result == TMBNotFound32 ? index : isIn ? std::min(result, index) : std::max(result, index);
    }
    return result;
}
