/*
 * Stores palette entries as packed 4-byte records and converts them to ARGB as floats, bytes or
 * 32-bit words. Edits copy the packed data, change the copy and store it whole through the
 * primitive setter, so the property changes once per edit. The ARGB forms are computed from that
 * data on each call and are not kept.
 */
#include "TMDGraphicsPalette.h"

#include <cmath>
#include <cstring>

#include "TMBByteReader.h"
#include "TMBFailure.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsPalette)

TMBRef<TMDGraphicsPalette> TMDGraphicsPalette::paletteWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDGraphicsPalette>(rootObject);
}

void TMDGraphicsPalette::setYCrCbTComponentData(const TMBValue::Bytes& data) {
    // The longest data accepted is 1020 bytes, which is 255 entries.
    if (data.size() % 4 || data.size() >= 1024)
        TMB_FAIL("TMDGraphicsPalette", "setYCrCbTComponentData:", "Invalid palette data length");
    setPrimitiveYCrCbTComponentData(data);
}

// Shrinking drops entries from the end. An unchanged count returns early, so nothing is stored.
void TMDGraphicsPalette::setEntryCount(std::size_t count) {
    if (count >= maximumEntryCount) TMB_FAIL("TMDGraphicsPalette", "setEntryCount:", "Invalid palette entry count");
    if (count == entryCount()) return;
    TMBValue::Bytes data = yCrCbTComponentData();
    data.resize(count * 4, 0);
    setPrimitiveYCrCbTComponentData(data);
}

TMDGraphicsPalette::YCrCbT TMDGraphicsPalette::yCrCbTComponentsAtIndex(std::size_t index) const {
    if (index >= maximumEntryCount) TMB_FAIL("TMDGraphicsPalette", "yCrCbTComponentsAtIndex:", "Invalid palette index");
    TMBValue::Bytes data = yCrCbTComponentData();
    YCrCbT entry{};
    // An index past the data leaves the zeroed entry as it is, so a short palette can be read at
    // any index below 256.
    if (index < data.size() / 4) std::memcpy(entry.data(), data.data() + 4 * index, 4);
    return entry;
}

void TMDGraphicsPalette::setYCrCbTComponents(const YCrCbT& components, std::size_t index) {
    TMBValue::Bytes data = yCrCbTComponentData();
    // Entries must stay contiguous: with 3 entries, index 3 appends and grows the data from 12 to
    // 16 bytes, while index 4 fails.
    if (index > 255 || index > data.size() / 4)
        TMB_FAIL("TMDGraphicsPalette", "setYCrCbTComponents:atIndex:", "Invalid palette index");
    if (index == data.size() / 4) data.resize(data.size() + 4, 0);
    std::memcpy(data.data() + 4 * index, components.data(), 4);
    setPrimitiveYCrCbTComponentData(data);
}

// Luma 16 maps to 0 and 235 to 1, and chroma 128 is neutral, so (235, 128, 128, 255) gives 1 in
// all four values. Luma 0 gives about -0.073, which is why results can leave the 0..1 range.
TMDGraphicsPalette::ArgbValues TMDGraphicsPalette::argbValuesFromYCrCbT(const YCrCbT& entry) {
    double y = (double(entry[0]) - 16.0) / 219.0;
    double cr = double(entry[1]) - 128.0, cb = double(entry[2]) - 128.0;
    return {float(double(entry[3]) / 255.0), float(y + cr * 1.574765 / 224.0),
            float(y - cb * 0.18728 / 224.0 - cr * 0.468125 / 224.0), float(y + cb * 1.85561 / 224.0)};
}

// Opacity is copied as it is. A neutral luma of 126 gives 110 / 219 * 255, which rounds to 128.
TMDGraphicsPalette::ArgbComponents TMDGraphicsPalette::argbComponentsFromYCrCbT(const YCrCbT& entry) {
    ArgbValues values = argbValuesFromYCrCbT(entry);
    auto byte = [](float v) {
        double scaled = std::round(double(v) * 255.0);
        // The clamp comes before the cast because converting an out-of-range floating value to a
        // byte is undefined.
        return uint8_t(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
    };
    return {entry[3], byte(values[1]), byte(values[2]), byte(values[3])};
}

TMDGraphicsPalette::ArgbValues TMDGraphicsPalette::argbValuesAtIndex(std::size_t index) const {
    if (index >= maximumEntryCount) TMB_FAIL("TMDGraphicsPalette", "argbValuesAtIndex:", "Invalid palette index");
    // A zero entry must not be converted: its chroma of 0 is far from neutral and would come out
    // as (0, 0, 77, 0) in bytes instead of all zeros.
    if (index >= entryCount()) return {};
    return argbValuesFromYCrCbT(yCrCbTComponentsAtIndex(index));
}

TMDGraphicsPalette::ArgbComponents TMDGraphicsPalette::argbComponentsAtIndex(std::size_t index) const {
    if (index >= maximumEntryCount) TMB_FAIL("TMDGraphicsPalette", "argbComponentsAtIndex:", "Invalid palette index");
    if (index >= entryCount()) return {};
    return argbComponentsFromYCrCbT(yCrCbTComponentsAtIndex(index));
}

TMBValue::Bytes TMDGraphicsPalette::argbValueData() const {
    TMBValue::Bytes data = yCrCbTComponentData();
    std::size_t count = std::min<std::size_t>(data.size() / 4, 255);
    // The table is not initialised; just the first count records are filled and copied out. Two
    // entries give 32 bytes, with the floats in the host's byte order.
    std::array<ArgbValues, maximumEntryCount> table;
    for (std::size_t i = 0; i < count; ++i)
        table[i] = argbValuesFromYCrCbT({data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]});
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(table.data());
    return TMBValue::Bytes(bytes, bytes + count * sizeof(ArgbValues));
}

TMBValue::Bytes TMDGraphicsPalette::argbComponentData() const {
    TMBValue::Bytes data = yCrCbTComponentData();
    std::size_t count = std::min<std::size_t>(data.size() / 4, 255);
    std::array<ArgbComponents, maximumEntryCount> table;
    for (std::size_t i = 0; i < count; ++i)
        table[i] = argbComponentsFromYCrCbT({data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]});
    // The arrays lie back to back, so the records can be copied as one run of bytes in A, R, G, B
    // order.
    const uint8_t* bytes = table.data()->data();
    return TMBValue::Bytes(bytes, bytes + count * 4);
}

std::array<uint32_t, TMDGraphicsPalette::maximumEntryCount> TMDGraphicsPalette::argbWords() const {
    std::array<uint32_t, maximumEntryCount> words{};
    TMBValue::Bytes data = yCrCbTComponentData();
    for (std::size_t i = 0; i < data.size() / 4 && i < maximumEntryCount; ++i) {
        ArgbComponents c = argbComponentsFromYCrCbT({data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]});
        // Reading big-endian puts opacity in the top byte on any host: (255, 16, 32, 48) becomes
        // 0xFF102030.
        words[i] = TMBByteReader(c, TMBByteOrder::BigEndian).u32();
    }
    return words;
}

std::vector<std::string> TMDGraphicsPalette::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    // These values are all derived from the packed data, so a change of it is a change of each.
    if (key == "entryCount" || key == "argbValueData" || key == "argbComponentData") return {"yCrCbTComponentData"};
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"cuts"};
    return {};
}
