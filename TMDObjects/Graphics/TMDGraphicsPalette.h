#pragma once
// One version of a graphics palette: up to 256 entries of Y, Cr, Cb and opacity, converted to ARGB
// with the BT.709 colour difference coefficients on studio-range components.
#include <array>
#include <cstddef>
#include <cstdint>

#include "TMBKeyValueDependencies.h"
#include "TMDGraphicsCut.h"
#include "TMDObject.h"

class TMDGraphicsPalette : public TMDObject, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsPalette, TMDObject)
public:
    using YCrCbT = std::array<uint8_t, 4>;   // Y, Cr, Cb, T (opacity)
    using ArgbValues = std::array<float, 4>;  // A, R, G, B, nominally 0..1, not clamped
    using ArgbComponents = std::array<uint8_t, 4>;
    static constexpr std::size_t maximumEntryCount = 256;

    static TMBRef<TMDGraphicsPalette> paletteWithRootObject(const TMBTransactionObject* rootObject);
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, paletteRoll, PaletteRoll, TMBProperty::inverse("palettes"))
    TMB_ARRAY_PROPERTY(TMDGraphicsCut, cuts, Cuts, TMBProperty::nonOwning | TMBProperty::inverse("palette"))
    // Entry i at bytes 4i..4i+3; none when the palette is empty.
    TMB_PROPERTY_READONLY(TMBValue::Bytes, yCrCbTComponentData, YCrCbTComponentData)
    // A length that is not a multiple of 4 or not below 1024 is a programming error.
    void setYCrCbTComponentData(const TMBValue::Bytes& data);

    std::size_t entryCount() const { return yCrCbTComponentData().size() / 4; }
    // Resizes (new entries zero); 256 or more is a programming error.
    void setEntryCount(std::size_t count);
    // All zeros past the last entry; an index of 256 or more is a programming error.
    YCrCbT yCrCbTComponentsAtIndex(std::size_t index) const;
    // Stores an entry; the index may be the entry count (appending) but not beyond it or 255.
    void setYCrCbTComponents(const YCrCbT& components, std::size_t index);
    ArgbValues argbValuesAtIndex(std::size_t index) const;
    ArgbComponents argbComponentsAtIndex(std::size_t index) const;
    // Records of entries 0 .. min(entryCount, 255) - 1: 16 bytes (four floats) or 4 bytes each.
    TMBValue::Bytes argbValueData() const;
    TMBValue::Bytes argbComponentData() const;
    // Premultiplication-free 0xAARRGGBB words of all 256 entries (transparent black past the last).
    std::array<uint32_t, maximumEntryCount> argbWords() const;

    static ArgbValues argbValuesFromYCrCbT(const YCrCbT& entry);
    static ArgbComponents argbComponentsFromYCrCbT(const YCrCbT& entry);

    // The span of the cuts; a value that differs from the one computed last is announced as a
    // change on the palette roll.
    uint32_t inTimeIndex() const {
        return TMDGraphicsCut::trackedSpanOfCuts(cuts(), true, paletteRoll().get(), lastInTimeIndex_);
    }
    uint32_t outTimeIndex() const {
        return TMDGraphicsCut::trackedSpanOfCuts(cuts(), false, paletteRoll().get(), lastOutTimeIndex_);
    }
    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

private:
    mutable uint32_t lastInTimeIndex_ = TMBNotFound32, lastOutTimeIndex_ = TMBNotFound32;
};
