/*
 * Converts graphics segment data into a dictionary of named values and back, one segment type at a
 * time. Decoding picks a layout by segment type and walks it front to back through one shared byte
 * reader, each helper going on where the last one stopped, so the order of the reads is the layout
 * itself. Encoding makes the same walk with a byte writer, taking absent numbers as zero and
 * absent lists as empty. Both directions give a whole result or none: a caller gets no half-filled
 * dictionary and no partly written data.
 */
#include "TMDGraphicsSegmentPlist.h"

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDGraphicsSegment.h"

using Segment = TMDGraphicsSegment;

namespace {

constexpr std::size_t paletteEntryByteLength = 5;
constexpr std::size_t windowByteLength = 9;
// Covers what decodeButton reads from the button ID through the two-byte command count. The
// commands come on top, so this is the least a button can take. A field added to decodeButton must
// be counted here too.
constexpr std::size_t buttonFixedByteLength = 35;
constexpr std::size_t commandByteLength = 12;

TMBValue dictionary() { return TMBValue(TMBValue::Dictionary{}); }
TMBValue number(uint64_t value) { return TMBValue(static_cast<unsigned long long>(value)); }
TMBValue flag(uint8_t byte, uint8_t mask) { return TMBValue((byte & mask) != 0); }

// Writes a field of `width` bytes; false when the dictionary's value does not fit it.
bool put(TMBByteWriter& data, const TMBValue& plist, const char* key, unsigned width) {
    const TMBValue& value = plist[TMBValue(key)];
    // An absent value passes and is written as zero. A value of another type is refused rather
    // than turned into a number.
    if (!value.isNone() && !value.isNumber()) return false;
    uint64_t v = value.uint64Value();
    // A negative signed number would become a huge unsigned one. The kind is tested as well
    // because an unsigned value of 2^63 or more can look negative through int64Value, yet it is
    // valid, for example a 64-bit mask with its top bit set.
    if (value.isNumber() && value.int64Value() < 0 && value.number()->kind != TMBValue::Number::Kind::Unsigned) return false;
    // With width 1, 256 >> 8 is 1 and fails, while 255 passes. Width 8 skips the test because any
    // 64-bit value fits and shifting by 64 bits is undefined.
    if (width < 8 && v >> (8 * width)) return false;
    switch (width) {
        case 1: data.u8(uint8_t(v)); break;
        case 2: data.u16be(uint16_t(v)); break;
        case 3: data.u24be(uint32_t(v)); break;
        // A five-byte value goes out as its top byte and then its low 32 bits: 0x0123456789
        // becomes 01, then 23 45 67 89.
        case 5:
            data.u8(uint8_t(v >> 32));
            data.u32be(uint32_t(v));
            break;
        // Any width not listed above writes eight bytes, so callers must pass only 1, 2, 3, 5 or
        // 8.
        default: data.u64be(v); break;
    }
    return true;
}

// Yields the whole mask or 0, so that flags sharing a byte can be joined with |: 0x80 and 0x40
// both set give 0xC0.
uint8_t bit(const TMBValue& plist, const char* key, uint8_t mask) { return plist[TMBValue(key)].boolValue() ? mask : 0; }

// The result is never null: an absent value gives the empty list, and a value of another type
// gives it too but clears *ok. Nothing here sets *ok to true, so the caller must start it as true
// and may then reuse it over several calls. The result may point into plist, which must outlive
// it.
const TMBValue::Array* arrayFor(const TMBValue& plist, const char* key, bool* ok) {
    static const TMBValue::Array empty;
    const TMBValue& value = plist[TMBValue(key)];
    if (value.isNone()) return &empty;
    if (value.type() != TMBValue::Type::Array) {
        *ok = false;
        return &empty;
    }
    return &value.arrayValue();
}

// A count byte followed by nothing yet; false for more than 255 members.
bool putCount(TMBByteWriter& data, std::size_t count, std::size_t limit = 0xFF) {
    if (count > limit) return false;
    // A limit above 0xFF switches to a two-byte count, so the limit chooses the width of the field
    // as well as its range.
    if (limit > 0xFF)
        data.u16be(uint16_t(count));
    else
        data.u8(uint8_t(count));
    return true;
}

uint64_t read40(TMBByteReader& data) {
    // The high byte is read in a statement of its own because the operands of | may be evaluated
    // in either order, which could swap the two reads. It is held in 64 bits so that the shift by
    // 32 keeps it: 01 00 00 00 02 gives 0x100000002.
    uint64_t high = data.u8();
    return high << 32 | data.u32be();
}

}  // namespace

// Treats a value of another type like an absent one, unlike arrayFor, which reports it. The empty
// array is static so that the returned reference stays valid after the call.
const TMBValue::Array& TMDGraphicsSegmentPlist::arrayField(const TMBValue& plist, const char* key) {
    static const TMBValue::Array empty;
    const TMBValue& value = plist[TMBValue(key)];
    return value.type() == TMBValue::Type::Array ? value.arrayValue() : empty;
}

// The reader goes through the helpers by reference, so its position carries over from one to the
// next. The helpers store values as they read and often test the reader only at the end, which
// relies on it remembering a failed read. A value from such a read may enter plist, but the last
// check then drops the whole dictionary.
TMBValue TMDGraphicsSegmentPlist::decode(const TMDGraphicsSegment& segment) {
    TMBValue plist = dictionary();
    plist.set(Segment::typeKey, number(segment.segmentType()));
    plist.set(Segment::ptsKey, number(segment.pts()));
    plist.set(Segment::dtsKey, number(segment.dts()));
    TMBByteReader data(segment.segmentData());
    bool ok = true;
    switch (segment.segmentType()) {
        // This type has no body, so a single data byte makes it malformed. A valid one yields just
        // the type and time stamps set above.
        case Segment::endOfDisplaySet: ok = data.length() == 0; break;
        case Segment::paletteDefinition: ok = decodePalette(data, plist); break;
        case Segment::objectDefinition: ok = decodeObject(data, plist); break;
        case Segment::windowDefinition: ok = decodeWindows(data, plist, Segment::windowsKey); break;
        case Segment::presentationComposition: ok = decodePresentationComposition(data, plist); break;
        case Segment::interactiveComposition: ok = decodeInteractiveComposition(data, segment, plist); break;
        default: ok = false;
    }
    // The first test covers layout rules such as a length that does not match, the second covers
    // reads that ran past the end.
    if (!ok || !data.ok()) return {};
    return plist;
}

bool TMDGraphicsSegmentPlist::decodePalette(TMBByteReader& data, TMBValue& plist) {
    plist.set(Segment::paletteIDKey, number(data.u8()));
    plist.set(Segment::paletteVersionKey, number(data.u8()));
    // The division rounds down to whole entries: with 12 bytes left, count is 2, 10 bytes are kept
    // and the last 2 are ignored. The entries stay one block of raw bytes in the dictionary.
    std::size_t count = data.remaining() / paletteEntryByteLength;
    std::span<const uint8_t> entries = data.bytes(count * paletteEntryByteLength);
    plist.set(Segment::paletteEntriesKey, TMBValue(TMBValue::Bytes(entries.begin(), entries.end())));
    return data.ok();
}

bool TMDGraphicsSegmentPlist::decodeObject(TMBByteReader& data, TMBValue& plist) {
    plist.set(Segment::objectIDKey, number(data.u16be()));
    plist.set(Segment::objectVersionKey, number(data.u8()));
    data.u8();  // sequence descriptor
    uint32_t objectDataLength = data.u24be();
    // The length counts the two size fields as well as the pixel data, so 4 is its minimum and a
    // length of 104 means 100 bytes of pixel data. The lower bound also keeps the subtraction
    // below from wrapping around. The length must match the bytes left exactly.
    if (objectDataLength < 4 || objectDataLength != data.remaining()) return false;
    plist.set(Segment::objectXSizeKey, number(data.u16be()));
    plist.set(Segment::objectYSizeKey, number(data.u16be()));
    std::span<const uint8_t> pixels = data.bytes(objectDataLength - 4);
    plist.set(Segment::objectDataKey, TMBValue(TMBValue::Bytes(pixels.begin(), pixels.end())));
    return data.ok();
}

// Serves both window segments and page effects, which differ only in the key the list is stored
// under.
bool TMDGraphicsSegmentPlist::decodeWindows(TMBByteReader& data, TMBValue& plist, const char* key) {
    unsigned count = data.u8();
    // Windows have a fixed size, so the whole list is checked once up front and the loop needs no
    // test of its own: 3 windows need 27 bytes.
    if (!data.require(std::size_t(count) * windowByteLength)) return false;
    TMBValue::Array windows;
    for (unsigned i = 0; i < count; ++i) {
        TMBValue window = dictionary();
        window.set(Segment::windowIDKey, number(data.u8()));
        window.set(Segment::windowXPositionKey, number(data.u16be()));
        window.set(Segment::windowYPositionKey, number(data.u16be()));
        window.set(Segment::windowXSizeKey, number(data.u16be()));
        window.set(Segment::windowYSizeKey, number(data.u16be()));
        windows.push_back(std::move(window));
    }
    plist.set(key, TMBValue(std::move(windows)));
    return data.ok();
}

TMBValue TMDGraphicsSegmentPlist::decodeCompositionObject(TMBByteReader& data) {
    TMBValue object = dictionary();
    object.set(Segment::compositionObjectIDKey, number(data.u16be()));
    object.set(Segment::compositionWindowIDKey, number(data.u8()));
    uint8_t flags = data.u8();
    object.set(Segment::compositionCroppedKey, flag(flags, 0x80));
    object.set(Segment::compositionForcedOnKey, flag(flags, 0x40));
    object.set(Segment::compositionXPositionKey, number(data.u16be()));
    object.set(Segment::compositionYPositionKey, number(data.u16be()));
    // The crop fields are present only when the top flag is set, so an object takes 8 bytes
    // without them and 16 with them. Reading them regardless would shift every field that follows.
    if (flags & 0x80) {
        object.set(Segment::compositionCropXPositionKey, number(data.u16be()));
        object.set(Segment::compositionCropYPositionKey, number(data.u16be()));
        object.set(Segment::compositionCropXSizeKey, number(data.u16be()));
        object.set(Segment::compositionCropYSizeKey, number(data.u16be()));
    }
    return object;
}

// Reads the eight bytes that open both kinds of composition. The frame rate is the high four bits
// of its byte (0x40 gives 4) and the state is the top two bits of its byte (0x80 gives 2). The
// remaining bits are dropped, and encoding writes them as zero.
static void decodeVideoAndComposition(TMBByteReader& data, TMBValue& plist) {
    plist.set(Segment::videoXSizeKey, number(data.u16be()));
    plist.set(Segment::videoYSizeKey, number(data.u16be()));
    plist.set(Segment::videoFrameRateKey, number(data.u8() >> 4));
    plist.set(Segment::compositionNumberKey, number(data.u16be()));
    plist.set(Segment::compositionStateKey, number(data.u8() >> 6));
}

bool TMDGraphicsSegmentPlist::decodePresentationComposition(TMBByteReader& data, TMBValue& plist) {
    decodeVideoAndComposition(data, plist);
    plist.set(Segment::pcsPaletteUpdatedKey, flag(data.u8(), 0x80));
    plist.set(Segment::pcsPaletteIDKey, number(data.u8()));
    unsigned count = data.u8();
    TMBValue::Array objects;
    // Objects vary in length, so their total cannot be checked up front as it is for windows.
    // Testing the reader on each turn ends the loop once the data runs out, instead of going on to
    // the full count.
    for (unsigned i = 0; i < count && data.ok(); ++i) objects.push_back(decodeCompositionObject(data));
    plist.set(Segment::pcsCompositionObjectsKey, TMBValue(std::move(objects)));
    return data.ok();
}

bool TMDGraphicsSegmentPlist::decodeInteractiveComposition(TMBByteReader& data, const TMDGraphicsSegment& segment,
                                                          TMBValue& plist) {
    decodeVideoAndComposition(data, plist);
    data.u8();  // sequence descriptor
    uint32_t compositionLength = data.u24be();
    // The length counts from the model byte and must reach exactly to the end of the data, so a
    // segment that is cut short or too long is refused here.
    if (compositionLength != data.remaining()) return false;
    uint8_t model = data.u8();
    // Keeps the raw byte for readers of the dictionary. encodeInteractiveComposition builds its
    // byte from the menu type and does not look at this value.
    plist.set(Segment::modelByteKey, number(model));
    // The bit 0x40 counts only when 0x80 is set: 0x00 and 0x40 both give 0, 0x80 gives 1 and 0xC0
    // gives 2. The two timeouts below follow in the data only for type 0.
    unsigned menuType = !(model & 0x80) ? 0 : (model & 0x40) ? 2 : 1;
    plist.set(Segment::menuTypeKey, number(menuType));
    if (menuType == 0) {
        plist.set(Segment::displayTimeoutKey, number(read40(data)));
        plist.set(Segment::interactionTimeoutKey, number(read40(data)));
    } else {
        std::vector<TMBRange64> ranges = segment.sourceRangesOfDataBytes(Segment::compositionModelByteOffset, 1);
        // The position is recorded only when the byte maps to exactly one range of length 1.
        // Otherwise both keys stay absent.
        if (ranges.size() == 1 && ranges[0].length == 1) {
            plist.set(Segment::menuTypeSourceRangeKey, TMBValue(ranges[0]));
            plist.set(Segment::menuTypeSourceByteKey, number(model));
        }
    }
    plist.set(Segment::pageTimeoutKey, number(data.u24be()));
    unsigned count = data.u8();
    TMBValue::Array pages;
    // No reader test is needed in the loop condition, because decodePage returns false once the
    // reader has failed.
    for (unsigned i = 0; i < count; ++i) {
        TMBValue page = dictionary();
        if (!decodePage(data, segment, page)) return false;
        pages.push_back(std::move(page));
    }
    plist.set(Segment::pagesKey, TMBValue(std::move(pages)));
    return data.ok();
}

bool TMDGraphicsSegmentPlist::decodePage(TMBByteReader& data, const TMDGraphicsSegment& segment, TMBValue& page) {
    page.set(Segment::pageIDKey, number(data.u8()));
    page.set(Segment::pageVersionKey, number(data.u8()));
    page.set(Segment::pageUserOpMaskKey, number(data.u64be()));
    TMBValue inEffects = dictionary(), outEffects = dictionary();
    // Each call moves the reader on, and || runs them left to right, so the in effects are read
    // before the out effects as the data has them.
    if (!decodeEffects(data, inEffects) || !decodeEffects(data, outEffects)) return false;
    page.set(Segment::pageInEffectsKey, std::move(inEffects));
    page.set(Segment::pageOutEffectsKey, std::move(outEffects));
    page.set(Segment::pageFrameRateDividerKey, number(data.u8()));
    page.set(Segment::pageDefaultButtonIDKey, number(data.u16be()));
    page.set(Segment::pageTimeoutButtonIDKey, number(data.u16be()));
    page.set(Segment::pagePaletteIDKey, number(data.u8()));
    unsigned groupCount = data.u8();
    TMBValue::Array groups;
    for (unsigned g = 0; g < groupCount && data.ok(); ++g) {
        TMBValue group = dictionary();
        group.set(Segment::groupDefaultButtonIDKey, number(data.u16be()));
        unsigned buttonCount = data.u8();
        // This is a lower bound: 4 buttons need at least 140 bytes. Their commands come on top and
        // are checked in decodeButton, so the loop still has to test each result.
        if (!data.require(std::size_t(buttonCount) * buttonFixedByteLength)) return false;
        TMBValue::Array buttons;
        for (unsigned b = 0; b < buttonCount; ++b) {
            TMBValue button = dictionary();
            if (!decodeButton(data, segment, button)) return false;
            buttons.push_back(std::move(button));
        }
        group.set(Segment::groupButtonsKey, TMBValue(std::move(buttons)));
        groups.push_back(std::move(group));
    }
    page.set(Segment::pageButtonGroupsKey, TMBValue(std::move(groups)));
    return data.ok();
}

// Reads a window list and then the steps, each with its own list of composition objects. Steps
// vary in length, so both loops test the reader as they go.
bool TMDGraphicsSegmentPlist::decodeEffects(TMBByteReader& data, TMBValue& effects) {
    if (!decodeWindows(data, effects, Segment::effectWindowsKey)) return false;
    unsigned count = data.u8();
    TMBValue::Array steps;
    for (unsigned i = 0; i < count && data.ok(); ++i) {
        TMBValue step = dictionary();
        step.set(Segment::effectDurationKey, number(data.u24be()));
        step.set(Segment::effectPaletteIDKey, number(data.u8()));
        unsigned objectCount = data.u8();
        TMBValue::Array objects;
        for (unsigned o = 0; o < objectCount && data.ok(); ++o) objects.push_back(decodeCompositionObject(data));
        step.set(Segment::effectCompositionObjectsKey, TMBValue(std::move(objects)));
        steps.push_back(std::move(step));
    }
    effects.set(Segment::effectStepsKey, TMBValue(std::move(steps)));
    return data.ok();
}

bool TMDGraphicsSegmentPlist::decodeButton(TMBByteReader& data, const TMDGraphicsSegment& segment, TMBValue& button) {
    button.set(Segment::buttonIDKey, number(data.u16be()));
    button.set(Segment::buttonUserOpButtonNumberKey, number(data.u16be()));
    button.set(Segment::buttonAutoActivatesKey, flag(data.u8(), 0x80));
    button.set(Segment::buttonXPositionKey, number(data.u16be()));
    button.set(Segment::buttonYPositionKey, number(data.u16be()));
    button.set(Segment::buttonUpKey, number(data.u16be()));
    button.set(Segment::buttonDownKey, number(data.u16be()));
    button.set(Segment::buttonLeftKey, number(data.u16be()));
    button.set(Segment::buttonRightKey, number(data.u16be()));
    button.set(Segment::buttonNormalStartKey, number(data.u16be()));
    button.set(Segment::buttonNormalEndKey, number(data.u16be()));
    button.set(Segment::buttonNormalRepeatsKey, flag(data.u8(), 0x80));
    button.set(Segment::buttonSelectedSoundKey, number(data.u8()));
    button.set(Segment::buttonSelectedStartKey, number(data.u16be()));
    button.set(Segment::buttonSelectedEndKey, number(data.u16be()));
    button.set(Segment::buttonSelectedRepeatsKey, flag(data.u8(), 0x80));
    button.set(Segment::buttonActivatedSoundKey, number(data.u8()));
    button.set(Segment::buttonActivatedStartKey, number(data.u16be()));
    button.set(Segment::buttonActivatedEndKey, number(data.u16be()));
    // The field counts commands, not bytes: 3 gives 36 bytes. The product is taken as size_t
    // because 65535 * 12 = 786420 does not fit in 16 bits.
    std::size_t commandLength = std::size_t(data.u16be()) * commandByteLength;
    // Must be taken before bytes() moves the reader on, because the source lookup below needs the
    // offset where the commands begin.
    std::size_t commandOffset = data.position();
    std::span<const uint8_t> commands = data.bytes(commandLength);
    if (!data.ok()) return false;
    button.set(Segment::buttonCommandDataKey, TMBValue(TMBValue::Bytes(commands.begin(), commands.end())));
    std::vector<TMBRange64> ranges = segment.sourceRangesOfDataBytes(commandOffset, commandLength);
    // A button without commands still gets an empty list when the segment has packet source
    // ranges. An absent key therefore means that no source position was found, not that there are
    // no commands.
    if (!ranges.empty() || (commandLength == 0 && !segment.packetSourceRanges().empty())) {
        TMBValue::Array values(ranges.begin(), ranges.end());
        button.set(Segment::buttonCommandSourceRangesKey, TMBValue(std::move(values)));
    }
    return true;
}

// Encoding.

bool TMDGraphicsSegmentPlist::encode(const TMBValue& plist, std::vector<uint8_t>* out) {
    if (plist.type() != TMBValue::Type::Dictionary) return false;
    TMBByteWriter data;
    bool ok = true;
    switch (plist[TMBValue(Segment::typeKey)].uint64Value()) {
        case Segment::endOfDisplaySet: break;
        case Segment::paletteDefinition: {
            ok = put(data, plist, Segment::paletteIDKey, 1) && put(data, plist, Segment::paletteVersionKey, 1);
            const TMBValue& entries = plist[TMBValue(Segment::paletteEntriesKey)];
            // Entries that are absent or not data are written as none, without failing. Of 12
            // bytes only the first 10, two whole entries, are written.
            if (entries.type() == TMBValue::Type::Data) {
                const TMBValue::Bytes& bytes = entries.dataValue();
                data.append(std::span(bytes.data(), bytes.size() / paletteEntryByteLength * paletteEntryByteLength));
            }
            break;
        }
        case Segment::objectDefinition: {
            const TMBValue& pixels = plist[TMBValue(Segment::objectDataKey)];
            std::size_t pixelLength = pixels.type() == TMBValue::Type::Data ? pixels.dataValue().size() : 0;
            // The three-byte length also covers the two size fields, so the pixel data can be at
            // most 0xFFFFFF - 4 = 16777211 bytes.
            ok = put(data, plist, Segment::objectIDKey, 2) && put(data, plist, Segment::objectVersionKey, 1) &&
                 pixelLength + 4 <= 0xFFFFFF;
            // The object is written whole into one segment, which is therefore both its first and
            // its last fragment.
            data.u8(Segment::firstFragmentFlag | Segment::lastFragmentFlag);
            data.u24be(uint32_t(pixelLength + 4));
            ok = ok && put(data, plist, Segment::objectXSizeKey, 2) && put(data, plist, Segment::objectYSizeKey, 2);
            if (pixelLength) data.append(pixels.dataValue());
            break;
        }
        case Segment::windowDefinition: ok = encodeWindows(plist[TMBValue(Segment::windowsKey)], data); break;
        case Segment::presentationComposition: {
            ok = put(data, plist, Segment::videoXSizeKey, 2) && put(data, plist, Segment::videoYSizeKey, 2);
            uint64_t frameRate = plist[TMBValue(Segment::videoFrameRateKey)].uint64Value();
            uint64_t state = plist[TMBValue(Segment::compositionStateKey)].uint64Value();
            // These two are shifted into the high bits of a byte and do not go through put, so
            // their ranges are checked here: 15 becomes 0xF0 and 3 becomes 0xC0, while 16 or 4
            // would lose bits.
            ok = ok && frameRate < 16 && state < 4;
            data.u8(uint8_t(frameRate << 4));
            ok = ok && put(data, plist, Segment::compositionNumberKey, 2);
            data.u8(uint8_t(state << 6));
            data.u8(bit(plist, Segment::pcsPaletteUpdatedKey, 0x80));
            ok = ok && put(data, plist, Segment::pcsPaletteIDKey, 1) &&
                 encodeCompositionObjects(plist[TMBValue(Segment::pcsCompositionObjectsKey)], data);
            break;
        }
        case Segment::interactiveComposition: ok = encodeInteractiveComposition(plist, data); break;
        default: ok = false;
    }
    if (!ok) return false;
    *out = data.take();
    return true;
}

bool TMDGraphicsSegmentPlist::encodeWindows(const TMBValue& windows, TMBByteWriter& data) {
    bool ok = true;
    // arrayFor looks a value up by key, so the list is wrapped in a one-entry dictionary to get
    // the same handling of absent and wrong values. The holder must live as long as the list is
    // used.
    TMBValue holder = dictionary();
    holder.set("w", windows);
    const TMBValue::Array* list = arrayFor(holder, "w", &ok);
    if (!ok || !putCount(data, list->size())) return false;
    for (const TMBValue& window : *list) {
        if (!(put(data, window, Segment::windowIDKey, 1) && put(data, window, Segment::windowXPositionKey, 2) &&
              put(data, window, Segment::windowYPositionKey, 2) && put(data, window, Segment::windowXSizeKey, 2) &&
              put(data, window, Segment::windowYSizeKey, 2)))
            return false;
    }
    return true;
}

bool TMDGraphicsSegmentPlist::encodeCompositionObjects(const TMBValue& objects, TMBByteWriter& data) {
    bool ok = true;
    TMBValue holder = dictionary();
    holder.set("o", objects);
    const TMBValue::Array* list = arrayFor(holder, "o", &ok);
    if (!ok || !putCount(data, list->size())) return false;
    for (const TMBValue& object : *list) {
        bool cropped = object[TMBValue(Segment::compositionCroppedKey)].boolValue();
        if (!(put(data, object, Segment::compositionObjectIDKey, 2) && put(data, object, Segment::compositionWindowIDKey, 1)))
            return false;
        data.u8(bit(object, Segment::compositionCroppedKey, 0x80) | bit(object, Segment::compositionForcedOnKey, 0x40));
        if (!(put(data, object, Segment::compositionXPositionKey, 2) && put(data, object, Segment::compositionYPositionKey, 2)))
            return false;
        // The flag alone decides whether crop fields are written, so that decodeCompositionObject
        // finds the length it expects. With the flag off, crop values in the dictionary are
        // ignored. With it on, absent ones are written as zero.
        if (cropped && !(put(data, object, Segment::compositionCropXPositionKey, 2) &&
                         put(data, object, Segment::compositionCropYPositionKey, 2) &&
                         put(data, object, Segment::compositionCropXSizeKey, 2) &&
                         put(data, object, Segment::compositionCropYSizeKey, 2)))
            return false;
    }
    return true;
}

bool TMDGraphicsSegmentPlist::encodeInteractiveComposition(const TMBValue& plist, TMBByteWriter& data) {
    uint64_t frameRate = plist[TMBValue(Segment::videoFrameRateKey)].uint64Value();
    uint64_t state = plist[TMBValue(Segment::compositionStateKey)].uint64Value();
    uint64_t menuType = plist[TMBValue(Segment::menuTypeKey)].uint64Value();
    // The menu type must be checked before it is used as an index into the three model bytes
    // below.
    if (frameRate >= 16 || state >= 4 || menuType > 2) return false;
    if (!(put(data, plist, Segment::videoXSizeKey, 2) && put(data, plist, Segment::videoYSizeKey, 2))) return false;
    data.u8(uint8_t(frameRate << 4));
    if (!put(data, plist, Segment::compositionNumberKey, 2)) return false;
    data.u8(uint8_t(state << 6));
    data.u8(Segment::firstFragmentFlag | Segment::lastFragmentFlag);
    data.u24be(0);  // composition length, set below
    static constexpr uint8_t modelBytes[] = {0x00, 0x80, 0xC0};
    data.u8(modelBytes[menuType]);
    if (menuType == 0 && !(put(data, plist, Segment::displayTimeoutKey, 5) && put(data, plist, Segment::interactionTimeoutKey, 5)))
        return false;
    if (!put(data, plist, Segment::pageTimeoutKey, 3)) return false;
    bool ok = true;
    const TMBValue::Array* pages = arrayFor(plist, Segment::pagesKey, &ok);
    if (!ok || !putCount(data, pages->size())) return false;
    for (const TMBValue& page : *pages)
        if (!encodePage(page, data)) return false;
    // The length is known only after the pages are written, so it is patched in afterwards. It
    // fills bytes 9 to 11, and two 16-bit patches cover it: for 0x012345, bytes 10 and 11 become
    // 23 45, and bytes 8 and 9 become C0 01. The second patch also rewrites the descriptor in byte
    // 8, which is why it carries 0xC000.
    std::size_t compositionLength = data.size() - Segment::compositionModelByteOffset;
    if (compositionLength > 0xFFFFFF) return false;
    data.patchU16be(10, uint16_t(compositionLength));
    data.patchU16be(8, uint16_t(0xC000 | (compositionLength >> 16)));
    return true;
}

bool TMDGraphicsSegmentPlist::encodePage(const TMBValue& page, TMBByteWriter& data) {
    if (!(put(data, page, Segment::pageIDKey, 1) && put(data, page, Segment::pageVersionKey, 1) &&
          put(data, page, Segment::pageUserOpMaskKey, 8)))
        return false;
    if (!encodeEffects(page[TMBValue(Segment::pageInEffectsKey)], data) ||
        !encodeEffects(page[TMBValue(Segment::pageOutEffectsKey)], data))
        return false;
    if (!(put(data, page, Segment::pageFrameRateDividerKey, 1) && put(data, page, Segment::pageDefaultButtonIDKey, 2) &&
          put(data, page, Segment::pageTimeoutButtonIDKey, 2) && put(data, page, Segment::pagePaletteIDKey, 1)))
        return false;
    bool ok = true;
    const TMBValue::Array* groups = arrayFor(page, Segment::pageButtonGroupsKey, &ok);
    if (!ok || !putCount(data, groups->size())) return false;
    for (const TMBValue& group : *groups) {
        if (!put(data, group, Segment::groupDefaultButtonIDKey, 2)) return false;
        // ok can be reused here because it is still true whenever this line is reached.
        const TMBValue::Array* buttons = arrayFor(group, Segment::groupButtonsKey, &ok);
        if (!ok || !putCount(data, buttons->size())) return false;
        for (const TMBValue& button : *buttons)
            if (!encodeButton(button, data)) return false;
    }
    return true;
}

bool TMDGraphicsSegmentPlist::encodeEffects(const TMBValue& effects, TMBByteWriter& data) {
    if (!encodeWindows(effects[TMBValue(Segment::effectWindowsKey)], data)) return false;
    bool ok = true;
    const TMBValue::Array* steps = arrayFor(effects, Segment::effectStepsKey, &ok);
    if (!ok || !putCount(data, steps->size())) return false;
    for (const TMBValue& step : *steps) {
        if (!(put(data, step, Segment::effectDurationKey, 3) && put(data, step, Segment::effectPaletteIDKey, 1) &&
              encodeCompositionObjects(step[TMBValue(Segment::effectCompositionObjectsKey)], data)))
            return false;
    }
    return true;
}

bool TMDGraphicsSegmentPlist::encodeButton(const TMBValue& button, TMBByteWriter& data) {
    if (!(put(data, button, Segment::buttonIDKey, 2) && put(data, button, Segment::buttonUserOpButtonNumberKey, 2)))
        return false;
    data.u8(bit(button, Segment::buttonAutoActivatesKey, 0x80));
    // The keys stand in the order of the data, which decodeButton reads back by position, so they
    // must not be rearranged.
    for (const char* key : {Segment::buttonXPositionKey, Segment::buttonYPositionKey, Segment::buttonUpKey,
                            Segment::buttonDownKey, Segment::buttonLeftKey, Segment::buttonRightKey,
                            Segment::buttonNormalStartKey, Segment::buttonNormalEndKey})
        if (!put(data, button, key, 2)) return false;
    data.u8(bit(button, Segment::buttonNormalRepeatsKey, 0x80));
    if (!(put(data, button, Segment::buttonSelectedSoundKey, 1) && put(data, button, Segment::buttonSelectedStartKey, 2) &&
          put(data, button, Segment::buttonSelectedEndKey, 2)))
        return false;
    data.u8(bit(button, Segment::buttonSelectedRepeatsKey, 0x80));
    if (!(put(data, button, Segment::buttonActivatedSoundKey, 1) && put(data, button, Segment::buttonActivatedStartKey, 2) &&
          put(data, button, Segment::buttonActivatedEndKey, 2)))
        return false;
    const TMBValue& commands = button[TMBValue(Segment::buttonCommandDataKey)];
    std::size_t length = commands.type() == TMBValue::Type::Data ? commands.dataValue().size() : 0;
    // The data stores a two-byte count of whole commands: 36 bytes give 3, while 40 bytes or more
    // than 65535 commands are refused. Command data that is absent or of another type counts as
    // length 0.
    if (length % commandByteLength || length / commandByteLength > 0xFFFF) return false;
    data.u16be(uint16_t(length / commandByteLength));
    if (length) data.append(commands.dataValue());
    return true;
}
