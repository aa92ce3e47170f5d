/*
 * Converts graphics segments between raw data, typed fields and dictionaries, using one
 * description of each structure's byte layout. Each `layout` overload passes a record's members,
 * in data order, to a `Fields` object, which is a reader or writer of either data or dictionaries;
 * that object calls `layout` again for list items and nested records. The public functions select
 * the variant alternative, visit it with one such walk and, where the walk can fail, test its
 * state before handing out a result. The order of calls within a layout is the byte order, and
 * some later fields depend on earlier ones, so an edit there affects all four conversions.
 */
#include "TMDGraphicsSegmentLayout.h"

#include <concepts>
#include <string>
#include <type_traits>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBShared.h"
#include "TMDCommand.h"
#include "TMDGraphicsSegment.h"
#include "TMDObjectsStrings.h"

using Segment = TMDGraphicsSegment;

namespace {

// One flag of a byte of flags (the other bits are reserved and written as zero).
template <class Bool>
struct FlagBit {
    const char* key;
    // Points into the record being walked, and `Bool` is const when that record is const. The
    // FlagBit is built and used within a single `flags` call, so the pointer does not outlive the
    // record.
    Bool* member;
    uint8_t mask;
};
template <class Bool>
FlagBit<Bool> bit(const char* key, Bool& member, uint8_t mask) {
    return {key, &member, mask};
}

// Byte 12 of an interactive composition for each menu type.
constexpr uint8_t modelByteOfMenuType[] = {0x00, 0x80, 0xC0};
// These two masks must agree with modelByteOfMenuType: the table is used to write the byte and the
// masks to read it back.
constexpr uint8_t streamModelBit = 0x80, userInterfaceModelBit = 0x40;

// The 0x40 bit counts only when 0x80 is set: 0x80 gives the always-on menu and 0xC0 the pop-up
// menu, while 0x00 and 0x40 both give the multiplexed menu. The lower six bits are ignored.
uint32_t menuTypeOfModelByte(uint8_t model) {
    if (!(model & streamModelBit)) return TMDInteractiveComposition::multiplexedMenu;
    return (model & userInterfaceModelBit) ? TMDInteractiveComposition::popUpMenu : TMDInteractiveComposition::alwaysOnMenu;
}

// The layouts. Each lists the fields of one structure in data order with their dictionary keys and
// widths in bytes; `Fields` is one of the four walks below, `Record` the structure, const when it
// is only read.
template <class Record, class Struct>
concept RecordOf = std::same_as<std::remove_const_t<Record>, Struct>;

// The `RecordOf` constraint chooses the overload by structure while still accepting it const or
// not, so the same layout serves the walks that fill a record and those that only read it.
template <class Fields, RecordOf<TMDGraphicsEndOfDisplaySet> Record>
void layout(Fields& fields, Record&) {
    fields.noData();
}

template <class Fields, RecordOf<TMDGraphicsPaletteDefinition> Record>
void layout(Fields& fields, Record& palette) {
    fields.number(Segment::paletteIDKey, palette.paletteID, 1);
    fields.number(Segment::paletteVersionKey, palette.version, 1);
    // The entries have no count of their own: they take what is left of the data after the two
    // bytes above, so this must stay the last field.
    fields.wholeUnits(Segment::paletteEntriesKey, palette.entries, TMDGraphicsPaletteDefinition::entryByteLength);
}

template <class Fields, RecordOf<TMDGraphicsObjectDefinition> Record>
void layout(Fields& fields, Record& object) {
    fields.number(Segment::objectIDKey, object.objectID, 2);
    fields.number(Segment::objectVersionKey, object.version, 1);
    // The length field covers what follows it, here the two sizes and the object data, so no field
    // after it may move in front of it.
    fields.sequenceDescriptorAndLength();
    fields.number(Segment::objectXSizeKey, object.xSize, 2);
    fields.number(Segment::objectYSizeKey, object.ySize, 2);
    fields.rest(Segment::objectDataKey, object.objectData);
}

// A window takes 9 bytes: one for the ID and four values of two bytes.
template <class Fields, RecordOf<TMDGraphicsWindow> Record>
void layout(Fields& fields, Record& window) {
    fields.number(Segment::windowIDKey, window.windowID, 1);
    fields.number(Segment::windowXPositionKey, window.xPosition, 2);
    fields.number(Segment::windowYPositionKey, window.yPosition, 2);
    fields.number(Segment::windowXSizeKey, window.xSize, 2);
    fields.number(Segment::windowYSizeKey, window.ySize, 2);
}

template <class Fields, RecordOf<TMDGraphicsWindowDefinition> Record>
void layout(Fields& fields, Record& definition) {
    fields.list(Segment::windowsKey, definition.windows);
}

template <class Fields, RecordOf<TMDGraphicsCompositionDescriptor> Record>
void layout(Fields& fields, Record& descriptor) {
    fields.number(Segment::videoXSizeKey, descriptor.videoXSize, 2);
    fields.number(Segment::videoYSizeKey, descriptor.videoYSize, 2);
    // The frame rate sits in the upper four bits of its byte and the composition state below in
    // the upper two; each still occupies a whole byte, making the descriptor 8 bytes long.
    fields.highBits(Segment::videoFrameRateKey, descriptor.videoFrameRate, 4);
    fields.number(Segment::compositionNumberKey, descriptor.compositionNumber, 2);
    fields.highBits(Segment::compositionStateKey, descriptor.compositionState, 2);
}

template <class Fields, RecordOf<TMDGraphicsCompositionObject> Record>
void layout(Fields& fields, Record& object) {
    fields.number(Segment::compositionObjectIDKey, object.objectID, 2);
    fields.number(Segment::compositionWindowIDKey, object.windowID, 1);
    fields.flags(bit(Segment::compositionCroppedKey, object.cropped, 0x80),
                 bit(Segment::compositionForcedOnKey, object.forcedOn, 0x40));
    fields.number(Segment::compositionXPositionKey, object.xPosition, 2);
    fields.number(Segment::compositionYPositionKey, object.yPosition, 2);
    // Relies on `flags` having run already: when reading, `cropped` was set a few calls earlier.
    // An uncropped object takes 8 bytes and a cropped one 16, so testing the wrong value would
    // misplace everything after it. In a dictionary, the crop keys are neither written nor read
    // for an uncropped object.
    if (!object.cropped) return;
    fields.number(Segment::compositionCropXPositionKey, object.cropXPosition, 2);
    fields.number(Segment::compositionCropYPositionKey, object.cropYPosition, 2);
    fields.number(Segment::compositionCropXSizeKey, object.cropXSize, 2);
    fields.number(Segment::compositionCropYSizeKey, object.cropYSize, 2);
}

template <class Fields, RecordOf<TMDPresentationComposition> Record>
void layout(Fields& fields, Record& composition) {
    // Calling `layout` directly instead of `nested` keeps the descriptor's values at the same
    // dictionary level as the composition's own. In the data the two would look the same.
    layout(fields, composition.descriptor);
    fields.flags(bit(Segment::pcsPaletteUpdatedKey, composition.paletteUpdated, 0x80));
    fields.number(Segment::pcsPaletteIDKey, composition.paletteID, 1);
    fields.list(Segment::pcsCompositionObjectsKey, composition.compositionObjects);
}

template <class Fields, RecordOf<TMDInteractiveComposition::Effect> Record>
void layout(Fields& fields, Record& effect) {
    // Durations take three bytes, so the largest that can be encoded is 0xFFFFFF.
    fields.number(Segment::effectDurationKey, effect.duration, 3);
    fields.number(Segment::effectPaletteIDKey, effect.paletteID, 1);
    fields.list(Segment::effectCompositionObjectsKey, effect.compositionObjects);
}

template <class Fields, RecordOf<TMDInteractiveComposition::EffectSequence> Record>
void layout(Fields& fields, Record& sequence) {
    // The windows precede the effects, and each list carries its own one-byte count, so an empty
    // sequence is two zero bytes.
    fields.list(Segment::effectWindowsKey, sequence.windows);
    fields.list(Segment::effectStepsKey, sequence.effects);
}

template <class Fields, RecordOf<TMDInteractiveComposition::Button> Record>
void layout(Fields& fields, Record& button) {
    fields.number(Segment::buttonIDKey, button.buttonID, 2);
    fields.number(Segment::buttonUserOpButtonNumberKey, button.userOpButtonNumber, 2);
    fields.flags(bit(Segment::buttonAutoActivatesKey, button.autoActivates, 0x80));
    fields.number(Segment::buttonXPositionKey, button.xPosition, 2);
    fields.number(Segment::buttonYPositionKey, button.yPosition, 2);
    fields.number(Segment::buttonUpKey, button.upButtonID, 2);
    fields.number(Segment::buttonDownKey, button.downButtonID, 2);
    fields.number(Segment::buttonLeftKey, button.leftButtonID, 2);
    fields.number(Segment::buttonRightKey, button.rightButtonID, 2);
    fields.number(Segment::buttonNormalStartKey, button.normalStartID, 2);
    fields.number(Segment::buttonNormalEndKey, button.normalEndID, 2);
    fields.flags(bit(Segment::buttonNormalRepeatsKey, button.normalRepeats, 0x80));
    fields.number(Segment::buttonSelectedSoundKey, button.selectedSoundID, 1);
    fields.number(Segment::buttonSelectedStartKey, button.selectedStartID, 2);
    fields.number(Segment::buttonSelectedEndKey, button.selectedEndID, 2);
    fields.flags(bit(Segment::buttonSelectedRepeatsKey, button.selectedRepeats, 0x80));
    fields.number(Segment::buttonActivatedSoundKey, button.activatedSoundID, 1);
    fields.number(Segment::buttonActivatedStartKey, button.activatedStartID, 2);
    fields.number(Segment::buttonActivatedEndKey, button.activatedEndID, 2);
    // The fields above take 33 bytes, and the commands add a two-byte count and the commands
    // themselves, so a button without commands takes 35 bytes.
    fields.commands(button.commandData, button.commandSourceRanges);
}

template <class Fields, RecordOf<TMDInteractiveComposition::ButtonGroup> Record>
void layout(Fields& fields, Record& group) {
    fields.number(Segment::groupDefaultButtonIDKey, group.defaultButtonID, 2);
    fields.list(Segment::groupButtonsKey, group.buttons);
}

template <class Fields, RecordOf<TMDInteractiveComposition::Page> Record>
void layout(Fields& fields, Record& page) {
    fields.number(Segment::pageIDKey, page.pageID, 1);
    fields.number(Segment::pageVersionKey, page.version, 1);
    // The mask fills all eight bytes, which is why fitsWidth and DictionaryReader::number have to
    // cope with values that use the top bit of a 64-bit number.
    fields.number(Segment::pageUserOpMaskKey, page.userOpMask, 8);
    // `nested` gives each effect sequence a dictionary under its own key. Both sequences use the
    // same inner keys, so laying them out inline would make the second overwrite the first.
    fields.nested(Segment::pageInEffectsKey, page.inEffects);
    fields.nested(Segment::pageOutEffectsKey, page.outEffects);
    fields.number(Segment::pageFrameRateDividerKey, page.frameRateDivider, 1);
    fields.number(Segment::pageDefaultButtonIDKey, page.defaultButtonID, 2);
    fields.number(Segment::pageTimeoutButtonIDKey, page.timeoutButtonID, 2);
    fields.number(Segment::pagePaletteIDKey, page.paletteID, 1);
    fields.list(Segment::pageButtonGroupsKey, page.buttonGroups);
}

template <class Fields, RecordOf<TMDInteractiveComposition> Record>
void layout(Fields& fields, Record& composition) {
    layout(fields, composition.descriptor);
    fields.sequenceDescriptorAndLength();
    // Follows the 8-byte descriptor and the 4-byte sequence descriptor and length, which puts the
    // model byte at offset 12. It must come before the test below, which needs the menu type it
    // sets.
    fields.menuModel(composition.modelByte, composition.menuType, composition.menuTypeSourceRange);
    // Only a multiplexed menu has these two five-byte timeouts. For the other types the page
    // timeout follows the model byte directly, at offset 13 instead of 23.
    if (composition.menuType == TMDInteractiveComposition::multiplexedMenu) {
        fields.number(Segment::displayTimeoutKey, composition.displayTimeout, 5);
        fields.number(Segment::interactionTimeoutKey, composition.interactionTimeout, 5);
    }
    fields.number(Segment::pageTimeoutKey, composition.pageTimeout, 3);
    fields.list(Segment::pagesKey, composition.pages);
}

// List counts are stored in one byte and command counts in two, which sets these limits.
constexpr std::size_t maximumListCount = 0xFF;
constexpr std::size_t maximumCommandCount = 0xFFFF;
constexpr uint32_t maximumLength24 = 0xFFFFFF;
// One byte of sequence descriptor followed by a three-byte length.
constexpr std::size_t sequenceDescriptorAndLengthByteLength = 4;

// Width 8 is answered first because shifting a 64-bit value by 64 bits is undefined. For width 2,
// 0xFFFF >> 16 is 0 and fits, while 0x10000 >> 16 is 1 and does not.
bool fitsWidth(uint64_t value, unsigned width) { return width >= 8 || value >> (8 * width) == 0; }

// Reading segment data. The first field that does not fit the data stops the walk and is named
// by its offset.
class DataReader {
public:
    // Keeps a reference to the segment for source ranges and failure texts, so the segment must
    // outlive the reader.
    explicit DataReader(const TMDGraphicsSegment& segment) : segment_(segment), data_(segment.segmentData()) {}

    bool failed() const { return failed_; }
    // The failure in words, with the segment's kind and the offset.
    std::string failure() const {
        return TMDObjectsStrings::table().format(TMDObjectsMessage::graphicsSegmentUndecodableAtByte, Segment::kindName(segment_.segmentType()), failureOffset_, failureReason_);
    }

    void noData() {
        if (data_.length() != 0) fail(0, TMDObjectsStrings::text(TMDObjectsMessage::endOfDisplaySetHasData));
    }
    template <class T>
    void number(const char*, T& member, unsigned width) {
        // On a failure the member keeps the value it had, and no part of the field is consumed.
        if (!take(width)) return;
        uint64_t value = 0;
        // Big-endian: the bytes 0x01 0x02 give 0x01, then 0x01 << 8 | 0x02, which is 258.
        for (unsigned i = 0; i < width; ++i) value = value << 8 | data_.u8();
        member = static_cast<T>(value);
    }
    template <class T>
    void highBits(const char*, T& member, unsigned bitCount) {
        // The unused low bits are dropped: with a bitCount of 4, 0x40 becomes 4, and with a
        // bitCount of 2, 0x80 becomes 2.
        if (take(1)) member = static_cast<T>(data_.u8() >> (8 - bitCount));
    }
    template <class... Bool>
    void flags(const FlagBit<Bool>&... bits) {
        if (!take(1)) return;
        uint8_t byte = data_.u8();
        ((*bits.member = (byte & bits.mask) != 0), ...);
    }
    template <class T>
    void list(const char*, std::vector<T>& items) {
        if (!take(1)) return;
        unsigned count = data_.u8();
        items.reserve(count);
        // Each item is read by this same reader, so position and failure carry across nesting
        // levels. Testing failed_ ends the loop at the first bad item instead of appending empty
        // ones up to the count.
        for (unsigned i = 0; i < count && !failed_; ++i) layout(*this, items.emplace_back());
    }
    template <class T>
    void nested(const char*, T& member) {
        // A nested structure has no count or length in front of it; its fields simply continue at
        // the current position.
        layout(*this, member);
    }
    void sequenceDescriptorAndLength() {
        // Saved before the four bytes are consumed, so that a mismatch can be reported at the
        // length field, one byte past the descriptor.
        std::size_t offset = data_.position();
        if (!take(sequenceDescriptorAndLengthByteLength)) return;
        data_.u8();
        uint32_t length = data_.u24be();
        // The length must match the remaining bytes exactly; both a shorter and a longer one fail
        // the walk.
        if (length != data_.remaining())
            fail(offset + 1, TMDObjectsStrings::table().format(TMDObjectsMessage::graphicsLengthFieldMismatch, length, data_.remaining()));
    }
    void rest(const char*, std::vector<uint8_t>& bytes) { wholeUnits(nullptr, bytes, 1); }
    void wholeUnits(const char*, std::vector<uint8_t>& bytes, std::size_t unit) {
        if (failed_) return;
        // Rounds down to whole units: with 11 bytes left, a unit of 4 takes 8. With a unit of 1,
        // as `rest` passes, this is all that remains.
        std::span<const uint8_t> units = data_.bytes(data_.remaining() / unit * unit);
        bytes.assign(units.begin(), units.end());
    }
    void menuModel(uint8_t& modelByte, uint32_t& menuType, std::optional<TMBRange64>& sourceRange) {
        std::size_t offset = data_.position();
        if (!take(1)) return;
        modelByte = data_.u8();
        // Derived here because the layout branches on the menu type in its next step. The byte
        // itself is kept as read, including bits that do not affect the type.
        menuType = menuTypeOfModelByte(modelByte);
        if (menuType == TMDInteractiveComposition::multiplexedMenu) return;
        std::vector<TMBRange64> ranges = segment_.sourceRangesOfDataBytes(offset, 1);
        // The range is recorded only when the segment can place this byte in exactly one range of
        // length 1; otherwise it stays unset. A multiplexed menu has returned before this point
        // and gets no range.
        if (ranges.size() == 1 && ranges[0].length == 1) sourceRange = ranges[0];
    }
    void commands(std::vector<uint8_t>& commandData, std::optional<std::vector<TMBRange64>>& sourceRanges) {
        if (!take(2)) return;
        // The stored count is in commands, not bytes, so it is scaled before the bounds check. A
        // count of 0 is valid and leaves the command data empty.
        std::size_t length = std::size_t(data_.u16be()) * TMDCommand::byteLength;
        std::size_t offset = data_.position();
        if (!take(length)) return;
        std::span<const uint8_t> bytes = data_.bytes(length);
        commandData.assign(bytes.begin(), bytes.end());
        std::vector<TMBRange64> ranges = segment_.sourceRangesOfDataBytes(offset, length);
        // Keeps two cases apart: a button without commands in a segment that has packet source
        // ranges gets an empty list, while commands whose ranges are unknown leave the optional
        // unset.
        if (!ranges.empty() || (length == 0 && !segment_.packetSourceRanges().empty())) sourceRanges = std::move(ranges);
    }

private:
    // Guards each read by checking that the bytes are there; the caller then consumes them. Once
    // the walk has failed it returns false, so later fields do nothing and the first failure is
    // the one reported.
    bool take(std::size_t count) {
        if (failed_) return false;
        if (data_.require(count)) return true;
        fail(data_.position(), TMDObjectsStrings::table().format(TMDObjectsMessage::graphicsDataEndsEarly, count));
        return false;
    }
    void fail(std::size_t offset, std::string reason) {
        failed_ = true;
        failureOffset_ = offset;
        failureReason_ = std::move(reason);
    }

    const TMDGraphicsSegment& segment_;
    TMBByteReader data_;
    bool failed_ = false;
    std::size_t failureOffset_ = 0;
    std::string failureReason_;
};

// Writing segment data; a value that does not fit its field fails the whole.
class DataWriter {
public:
    bool ok() const { return ok_; }
    // Must be called after the whole walk and before the final `ok` test, since it fills in the
    // length field and can still clear ok_.
    std::vector<uint8_t> take() {
        if (lengthPosition_) {
            // Counts only the bytes after the four reserved ones. For an object definition the
            // field starts at 3, so 27 bytes in total give 27 - 3 - 4 = 20: four for the sizes and
            // 16 of object data.
            std::size_t length = data_.size() - *lengthPosition_ - sequenceDescriptorAndLengthByteLength;
            if (length > maximumLength24) ok_ = false;
            // Both fragment flags go into the top byte because the data is written as one unsplit
            // piece. The mask keeps an oversized length from spilling into that byte.
            data_.patchU32be(*lengthPosition_, uint32_t(Segment::firstFragmentFlag | Segment::lastFragmentFlag) << 24 |
                                                   uint32_t(length & maximumLength24));
        }
        return data_.take();
    }

    void noData() {}
    template <class T>
    void number(const char*, const T& member, unsigned width) {
        uint64_t value = member;
        // An oversized value does not stop the walk: its low bytes are still written, and the
        // cleared ok_ makes `encode` discard the result.
        if (!fitsWidth(value, width)) ok_ = false;
        // Writes from the highest byte down, mirroring DataReader::number: 258 in two bytes
        // becomes 0x01 0x02.
        for (unsigned i = width; i-- > 0;) data_.u8(uint8_t(value >> (8 * i)));
    }
    template <class T>
    void highBits(const char*, const T& member, unsigned bitCount) {
        if (uint64_t(member) >> bitCount) ok_ = false;
        // Moves the value to the top of the byte and leaves the rest zero: 4 in four bits is
        // written as 0x40.
        data_.u8(uint8_t(member << (8 - bitCount)));
    }
    template <class... Bool>
    void flags(const FlagBit<Bool>&... bits) {
        // Combines the masks of the flags that are set: a cropped object that is also forced on
        // gives 0x80 | 0x40 = 0xC0.
        data_.u8(uint8_t(((*bits.member ? bits.mask : 0) | ...)));
    }
    template <class T>
    void list(const char*, const std::vector<T>& items) {
        // A list of 256 items would be written with a count of 0, so it has to fail here.
        if (items.size() > maximumListCount) ok_ = false;
        data_.u8(uint8_t(items.size()));
        for (const T& item : items) layout(*this, item);
    }
    template <class T>
    void nested(const char*, const T& member) {
        layout(*this, member);
    }
    // The composition or object data length is only known at the end.
    void sequenceDescriptorAndLength() {
        // Remembers where the four placeholder bytes start, so that `take` can patch them once the
        // size is known.
        lengthPosition_ = data_.size();
        data_.u32be(0);
    }
    void rest(const char*, const std::vector<uint8_t>& bytes) { data_.append(bytes); }
    void wholeUnits(const char*, const std::vector<uint8_t>& bytes, std::size_t unit) {
        data_.append(std::span(bytes.data(), bytes.size() / unit * unit));
    }
    void menuModel(const uint8_t&, const uint32_t& menuType, const std::optional<TMBRange64>&) {
        // Checked before indexing the table, because the menu type is a plain number that a caller
        // may have set to anything.
        if (menuType >= std::size(modelByteOfMenuType)) {
            ok_ = false;
            data_.u8(0);
            return;
        }
        // The byte comes from the menu type alone and the stored model byte is ignored: a segment
        // read with 0xC1 is written back with 0xC0.
        data_.u8(modelByteOfMenuType[menuType]);
    }
    void commands(const std::vector<uint8_t>& commandData, const std::optional<std::vector<TMBRange64>>&) {
        // Partial commands are refused, since the count field can only express whole ones.
        if (commandData.size() % TMDCommand::byteLength || commandData.size() / TMDCommand::byteLength > maximumCommandCount)
            ok_ = false;
        data_.u16be(uint16_t(commandData.size() / TMDCommand::byteLength));
        data_.append(commandData);
    }

private:
    TMBByteWriter data_;
    std::optional<std::size_t> lengthPosition_;
    bool ok_ = true;
};

// uint64_t is `unsigned long` on some platforms, so the cast passes TMBValue the same type on each
// of them.
TMBValue numberValue(uint64_t value) { return TMBValue(static_cast<unsigned long long>(value)); }

// Fields to their dictionary of named values.
class DictionaryWriter {
public:
    // Moves the dictionary out, so it may be called only once, after the walk.
    TMBValue take() { return std::move(dictionary_); }

    void noData() {}
    template <class T>
    void number(const char* key, const T& member, unsigned) {
        // The width is ignored: values are stored in full, and a value too large for its field is
        // caught only when data is encoded or a dictionary is read back.
        dictionary_.set(key, numberValue(member));
    }
    template <class T>
    void highBits(const char* key, const T& member, unsigned) {
        dictionary_.set(key, numberValue(member));
    }
    template <class... Bool>
    void flags(const FlagBit<Bool>&... bits) {
        (dictionary_.set(bits.key, TMBValue(bool(*bits.member))), ...);
    }
    template <class T>
    void list(const char* key, const std::vector<T>& items) {
        TMBValue::Array values;
        values.reserve(items.size());
        for (const T& item : items) values.push_back(dictionaryOf(item));
        dictionary_.set(key, TMBValue(std::move(values)));
    }
    template <class T>
    void nested(const char* key, const T& member) {
        dictionary_.set(key, dictionaryOf(member));
    }
    // Adds no key, because the length is computed again whenever data is written.
    void sequenceDescriptorAndLength() {}
    void rest(const char* key, const std::vector<uint8_t>& bytes) { dictionary_.set(key, TMBValue(TMBValue::Bytes(bytes))); }
    void wholeUnits(const char* key, const std::vector<uint8_t>& bytes, std::size_t) { rest(key, bytes); }
    void menuModel(const uint8_t& modelByte, const uint32_t& menuType, const std::optional<TMBRange64>& sourceRange) {
        dictionary_.set(Segment::modelByteKey, numberValue(modelByte));
        dictionary_.set(Segment::menuTypeKey, numberValue(menuType));
        // The source range and source byte are written together or not at all, so a dictionary
        // with the byte also tells where it came from.
        if (!sourceRange) return;
        dictionary_.set(Segment::menuTypeSourceRangeKey, TMBValue(*sourceRange));
        dictionary_.set(Segment::menuTypeSourceByteKey, numberValue(modelByte));
    }
    void commands(const std::vector<uint8_t>& commandData, const std::optional<std::vector<TMBRange64>>& sourceRanges) {
        rest(Segment::buttonCommandDataKey, commandData);
        if (sourceRanges)
            dictionary_.set(Segment::buttonCommandSourceRangesKey, TMBValue(TMBValue::Array(sourceRanges->begin(), sourceRanges->end())));
    }

private:
    template <class T>
    static TMBValue dictionaryOf(const T& record) {
        // Each nested record gets a writer of its own, because records in a list repeat the same
        // keys and would overwrite each other in a shared dictionary.
        DictionaryWriter writer;
        layout(writer, record);
        return writer.take();
    }

    // Starts as an empty dictionary rather than no value, so a record without fields still yields
    // a dictionary.
    TMBValue dictionary_{TMBValue::Dictionary{}};
};

// A dictionary to fields: absent values read as zero, false or empty; a value of the wrong kind or
// too large for its field fails the whole.
class DictionaryReader {
public:
    explicit DictionaryReader(const TMBValue& dictionary) : dictionary_(dictionary) {}
    bool ok() const { return ok_; }

    void noData() {}
    template <class T>
    void number(const char* key, T& member, unsigned width) {
        const TMBValue& value = dictionary_[TMBValue(key)];
        if (value.isNone()) {
            member = 0;
            return;
        }
        const TMBValue::Number* number = value.number();
        // A negative int64Value is accepted only for a number of kind Unsigned, which lets an
        // eight-byte mask with its top bit set through while an actual negative number fails.
        if (!number || (value.int64Value() < 0 && number->kind != TMBValue::Number::Kind::Unsigned) ||
            !fitsWidth(value.uint64Value(), width)) {
            ok_ = false;
            return;
        }
        member = static_cast<T>(value.uint64Value());
    }
    template <class T>
    void highBits(const char* key, T& member, unsigned bitCount) {
        uint64_t value = dictionary_[TMBValue(key)].uint64Value();
        // Four bits allow values up to 15 and two bits up to 3.
        if (value >> bitCount) ok_ = false;
        member = static_cast<T>(value);
    }
    template <class... Bool>
    void flags(const FlagBit<Bool>&... bits) {
        ((*bits.member = dictionary_[TMBValue(bits.key)].boolValue()), ...);
    }
    template <class T>
    void list(const char* key, std::vector<T>& items) {
        const TMBValue& value = dictionary_[TMBValue(key)];
        // An absent list is not an error; the items stay empty, as the freshly made record had
        // them.
        if (value.isNone()) return;
        if (value.type() != TMBValue::Type::Array) {
            ok_ = false;
            return;
        }
        for (const TMBValue& element : value.arrayValue()) readNested(element, items.emplace_back());
    }
    template <class T>
    void nested(const char* key, T& member) {
        readNested(dictionary_[TMBValue(key)], member);
    }
    void sequenceDescriptorAndLength() {}
    void rest(const char* key, std::vector<uint8_t>& bytes) {
        const TMBValue& value = dictionary_[TMBValue(key)];
        if (value.type() == TMBValue::Type::Data) bytes = value.dataValue();
    }
    void wholeUnits(const char* key, std::vector<uint8_t>& bytes, std::size_t) { rest(key, bytes); }
    // The model byte becomes the one the menu type writes.
    void menuModel(uint8_t& modelByte, uint32_t& menuType, std::optional<TMBRange64>&) {
        // Only the menu type is read; a model byte, source range or source byte in the dictionary
        // has no effect, and the source range stays unset.
        uint64_t value = dictionary_[TMBValue(Segment::menuTypeKey)].uint64Value();
        if (value >= std::size(modelByteOfMenuType)) {
            ok_ = false;
            return;
        }
        menuType = uint32_t(value);
        modelByte = modelByteOfMenuType[menuType];
    }
    void commands(std::vector<uint8_t>& commandData, std::optional<std::vector<TMBRange64>>&) {
        // Source ranges are not taken from the dictionary, so fields built this way have none for
        // their commands.
        rest(Segment::buttonCommandDataKey, commandData);
    }

private:
    template <class T>
    void readNested(const TMBValue& dictionary, T& member) {
        DictionaryReader reader(dictionary);
        layout(reader, member);
        // The nested reader keeps its own state, so its failure has to be merged here; without
        // this, a bad value inside a list item would go unnoticed at the top level.
        ok_ = ok_ && reader.ok();
    }

    const TMBValue& dictionary_;
    bool ok_ = true;
};

}  // namespace

// Chooses the variant alternative that the later visit dispatches on. An unknown type gives no
// value, which `decode` and `fieldsFromDictionary` treat as failure.
std::optional<TMDGraphicsSegmentFields> TMDGraphicsSegmentLayout::emptyFields(uint32_t segmentType) {
    switch (segmentType) {
        case Segment::endOfDisplaySet: return TMDGraphicsEndOfDisplaySet{};
        case Segment::paletteDefinition: return TMDGraphicsPaletteDefinition{};
        case Segment::objectDefinition: return TMDGraphicsObjectDefinition{};
        case Segment::windowDefinition: return TMDGraphicsWindowDefinition{};
        case Segment::presentationComposition: return TMDPresentationComposition{};
        case Segment::interactiveComposition: return TMDInteractiveComposition{};
        default: return std::nullopt;
    }
}

std::optional<TMDGraphicsSegmentFields> TMDGraphicsSegmentLayout::decode(const TMDGraphicsSegment& segment, TMBErrorRef* error) {
    std::optional<TMDGraphicsSegmentFields> fields = emptyFields(segment.segmentType());
    // An incomplete segment and an unknown type are both refused here with the same message,
    // before any data is read.
    if (!segment.isComplete() || !fields) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::graphicsSegmentIncomplete, Segment::kindName(segment.segmentType())));
        return std::nullopt;
    }
    DataReader reader(segment);
    // Fills the chosen alternative in place. After a failure it may be partly filled, so it is
    // returned only once the reader has been checked.
    std::visit([&](auto& record) { layout(reader, record); }, *fields);
    if (reader.failed()) {
        TMBShared::returnError(error, reader.failure());
        return std::nullopt;
    }
    return fields;
}

bool TMDGraphicsSegmentLayout::encode(const TMDGraphicsSegmentFields& fields, std::vector<uint8_t>* data) {
    DataWriter writer;
    std::visit([&](const auto& record) { layout(writer, record); }, fields);
    // `take` comes before the `ok` test because it can itself find the length too large. On
    // failure `*data` is left untouched.
    std::vector<uint8_t> written = writer.take();
    if (!writer.ok()) return false;
    *data = std::move(written);
    return true;
}

TMBValue TMDGraphicsSegmentLayout::dictionary(const TMDGraphicsSegmentFields& fields, uint64_t pts, uint64_t dts) {
    DictionaryWriter writer;
    std::visit([&](const auto& record) { layout(writer, record); }, fields);
    TMBValue plist = writer.take();
    // The type and times are not part of any layout, so they are added to the top-level dictionary
    // after the walk.
    plist.set(Segment::typeKey, numberValue(segmentType(fields)));
    plist.set(Segment::ptsKey, numberValue(pts));
    plist.set(Segment::dtsKey, numberValue(dts));
    return plist;
}

bool TMDGraphicsSegmentLayout::fieldsFromDictionary(const TMBValue& plist, TMDGraphicsSegmentFields* fields) {
    if (plist.type() != TMBValue::Type::Dictionary) return false;
    // The type must be known before anything else is read, since it decides which layout, and so
    // which keys, apply. The times that `dictionary` adds are not read back here.
    std::optional<TMDGraphicsSegmentFields> read = emptyFields(uint32_t(plist[TMBValue(Segment::typeKey)].uint64Value()));
    if (!read) return false;
    DictionaryReader reader(plist);
    std::visit([&](auto& record) { layout(reader, record); }, *read);
    // `*fields` is assigned only after the entire walk has succeeded, so a caller keeps its old
    // value on failure.
    if (!reader.ok()) return false;
    *fields = std::move(*read);
    return true;
}
