#pragma once
// The byte layouts of graphics segment data and their dictionaries of named fields: decoding a
// complete segment's data (bounded by the data: every count, size and crop) and encoding a
// dictionary back into data.
#include <cstdint>
#include <vector>

#include "TMBValue.h"

class TMDGraphicsSegment;
class TMBByteReader;
class TMBByteWriter;

class TMDGraphicsSegmentPlist {
public:
    // The dictionary of a complete segment, or none when its data does not follow the layout.
    static TMBValue decode(const TMDGraphicsSegment& segment);
    // Segment data for a dictionary (its type, pts and dts are not part of the data); false when
    // the dictionary cannot be written (unknown type or menu type, a value out of its field's range,
    // command data not a whole number of commands).
    static bool encode(const TMBValue& plist, std::vector<uint8_t>* data);

    // Reading decoded fields: a number (0 when absent), a flag, an array (empty when absent).
    static uint32_t field(const TMBValue& plist, const char* key) { return static_cast<uint32_t>(plist[TMBValue(key)].uint64Value()); }
    static bool flagField(const TMBValue& plist, const char* key) { return plist[TMBValue(key)].boolValue(); }
    static const TMBValue::Array& arrayField(const TMBValue& plist, const char* key);

private:
    static bool decodePalette(TMBByteReader& data, TMBValue& plist);
    static bool decodeObject(TMBByteReader& data, TMBValue& plist);
    static bool decodeWindows(TMBByteReader& data, TMBValue& plist, const char* key);
    static bool decodePresentationComposition(TMBByteReader& data, TMBValue& plist);
    static bool decodeInteractiveComposition(TMBByteReader& data, const TMDGraphicsSegment& segment, TMBValue& plist);
    static bool decodePage(TMBByteReader& data, const TMDGraphicsSegment& segment, TMBValue& page);
    static bool decodeEffects(TMBByteReader& data, TMBValue& effects);
    static bool decodeButton(TMBByteReader& data, const TMDGraphicsSegment& segment, TMBValue& button);
    static TMBValue decodeCompositionObject(TMBByteReader& data);

    static bool encodeWindows(const TMBValue& windows, TMBByteWriter& data);
    static bool encodeCompositionObjects(const TMBValue& objects, TMBByteWriter& data);
    static bool encodeInteractiveComposition(const TMBValue& plist, TMBByteWriter& data);
    static bool encodePage(const TMBValue& page, TMBByteWriter& data);
    static bool encodeEffects(const TMBValue& effects, TMBByteWriter& data);
    static bool encodeButton(const TMBValue& button, TMBByteWriter& data);
};
