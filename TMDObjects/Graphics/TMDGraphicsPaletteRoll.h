#pragma once
// All versions of one palette id within an epoch, in version order.
#include <span>

#include "TMBKeyValueDependencies.h"
#include "TMDGraphicsPalette.h"
#include "TMDObject.h"

class TMDGraphicsPaletteRoll : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsPaletteRoll, TMDObject)
public:
    static TMBRef<TMDGraphicsPaletteRoll> paletteRollWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, epoch, Epoch, TMBProperty::inverse("paletteRolls"))
    TMB_ARRAY_PROPERTY(TMDGraphicsPalette, palettes, Palettes, TMBProperty::inverse("paletteRoll"))

    TMBRef<TMDGraphicsPalette> lastPalette() const;

    enum class Addition { added, repeated, versionOutOfSequence, invalidEntryID };
    // Adds the version a palette definition carries: its 8-bit version extended by the roll's count
    // must be the next one (the current one again is a repeat and changes nothing). The new palette
    // starts as a copy of the last one and takes each 5-byte entry (id, Y, Cr, Cb, T); entry id 255
    // does not exist. `expectedVersion`, when given, receives the 8-bit version that was due.
    Addition addPaletteVersion(uint32_t version, std::span<const uint8_t> entries, uint32_t* expectedVersion = nullptr);
    uint32_t inTimeIndex() const { return spanOfPalettes(true); }
    uint32_t outTimeIndex() const { return spanOfPalettes(false); }

    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

private:
    uint32_t spanOfPalettes(bool isIn) const;
};
