/*
 * Builds the successive versions of a palette, each starting from the entries of the one before,
 * and derives the roll's time span from them. A version's position in the array is its extended
 * version number, so palettes must be added in order and none left out.
 */
#include "TMDGraphicsPaletteRoll.h"

#include <algorithm>

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsPaletteRoll)

TMBRef<TMDGraphicsPaletteRoll> TMDGraphicsPaletteRoll::paletteRollWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsPaletteRoll>(rootObject);
}

TMBRef<TMDGraphicsPalette> TMDGraphicsPaletteRoll::lastPalette() const {
    std::size_t count = countOfPalettes();
    return count ? objectInPalettesAtIndex(count - 1) : TMBRef<TMDGraphicsPalette>();
}

// Each palette's getter may announce a change on its roll while this loop runs. Palettes without a
// known time are skipped.
uint32_t TMDGraphicsPaletteRoll::spanOfPalettes(bool isIn) const {
    uint32_t result = TMBNotFound32;
    for (std::size_t i = 0; i < countOfPalettes(); ++i) {
        TMBRef<TMDGraphicsPalette> palette = objectInPalettesAtIndex(i);
        uint32_t index = isIn ? palette->inTimeIndex() : palette->outTimeIndex();
        if (index == TMBNotFound32) continue;
        result = result == TMBNotFound32 ? index : isIn ? std::min(result, index) : std::max(result, index);
    }
    return result;
}

TMDGraphicsPaletteRoll::Addition TMDGraphicsPaletteRoll::addPaletteVersion(uint32_t version, std::span<const uint8_t> entries,
                                                                         uint32_t* expectedVersion) {
    constexpr std::size_t entryByteLength = 5;
    uint32_t count = uint32_t(countOfPalettes());
    if (expectedVersion) *expectedVersion = count & 0xFFu;
    // The 8-bit version takes its upper bits from the count: with 258 palettes, version 2 extends
    // to 258 and is added, version 1 extends to 257 and is a repeat, and version 3 is out of
    // sequence. An empty roll accepts version 0 alone.
    uint32_t extended = (version & 0xFFu) + (count & ~0xFFu);
    if (count > 0 && extended == count - 1) return Addition::repeated;
    if (extended != count) return Addition::versionOutOfSequence;
    TMBRef<TMDGraphicsPalette> previous = lastPalette();
    TMBValue::Bytes data = previous ? previous->yCrCbTComponentData() : TMBValue::Bytes{};
    // Leftover bytes too few for a whole entry are ignored. When an id occurs twice, the later
    // entry wins.
    for (std::size_t offset = 0; offset + entryByteLength <= entries.size(); offset += entryByteLength) {
        uint8_t entryID = entries[offset];
        // Nothing has been inserted yet, so a refusal leaves the roll as it was, even after
        // earlier entries were read.
        if (entryID == 255) return Addition::invalidEntryID;
        // Id 3 on empty data grows it to 16 bytes and leaves entries 0 to 2 zero. The highest
        // accepted id, 254, needs 1020 bytes, which the palette's length check still allows.
        if (data.size() < 4 * (std::size_t(entryID) + 1)) data.resize(4 * (std::size_t(entryID) + 1), 0);
        // The entry's Y, Cr, Cb and T follow its id in the order the palette stores them.
        for (std::size_t k = 0; k < 4; ++k) data[4 * entryID + k] = entries[offset + 1 + k];
    }
    TMBRef<TMDGraphicsPalette> palette = TMDGraphicsPalette::paletteWithRootObject(this);
    if (!data.empty()) palette->setYCrCbTComponentData(data);
    // Inserting at the count keeps the array index equal to the extended version.
    insertObjectInPalettesAtIndex(palette, count);
    return Addition::added;
}

std::vector<std::string> TMDGraphicsPaletteRoll::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"palettes"};
    return {};
}
