/*
 * Reads and writes the entries of the stream number table, leaving the parts that differ by kind
 * to virtual methods. Reading peeks at the coding type, checks it against the table, creates the
 * matching kind and lets it parse the same bytes again. The shared fields come first, then the
 * kind's four attribute bytes, then any trailer that follows the fixed 16 bytes. Writing goes
 * through the same layout in the same order, so a change to one side needs its counterpart in the
 * other.
 */
#include "TMDPlayitemStream.h"

#include "TMDAsciiCode.h"
#include "TMDCodingType.h"
#include "TMDObjectsStrings.h"
#include "TMDPlayitem.h"
#include "TMDPlayitemAudio2Stream.h"
#include "TMDPlayitemAudioStream.h"
#include "TMDPlayitemIGStream.h"
#include "TMDPlayitemPGStream.h"
#include "TMDPlayitemTextStream.h"
#include "TMDPlayitemVideo2Stream.h"
#include "TMDPlayitemVideoStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemStream)

namespace {

// The stream entry (10 bytes from its length byte), then the coding attributes' length, the coding
// type and the attributes.
constexpr std::size_t streamEntryLength = 10;
// Length bytes don't count themselves: 10 bytes of stream entry less the length byte gives 9.
constexpr uint8_t streamEntryFieldLength = 9;
// One coding type byte plus the four attribute bytes.
constexpr uint8_t attributesFieldLength = 5;
// The 10-byte stream entry and the attributes' length byte come first, so the coding type is at
// offset 11.
constexpr std::size_t codingTypeOffset = 11;

// The name of a stream list in messages.
std::string listName(TMDPlayitemStream::Table table) {
    using Table = TMDPlayitemStream::Table;
    switch (table) {
    case Table::Video1: return TMDObjectsStrings::text(TMDObjectsMessage::primaryVideoList);
    case Table::Audio1: return TMDObjectsStrings::text(TMDObjectsMessage::primaryAudioList);
    case Table::PG: return TMDObjectsStrings::text(TMDObjectsMessage::presentationGraphicsList);
    case Table::IG: return TMDObjectsStrings::text(TMDObjectsMessage::interactiveGraphicsList);
    case Table::Audio2: return TMDObjectsStrings::text(TMDObjectsMessage::secondaryAudioList);
    case Table::Video2: return TMDObjectsStrings::text(TMDObjectsMessage::secondaryVideoList);
    case Table::PipPG: return TMDObjectsStrings::text(TMDObjectsMessage::pipPresentationGraphicsList);
    }
    // Reached only with a value outside the enumerators; the switch has no default, so compilers
    // can warn when a new table is not handled.
    return {};
}

}  // namespace

TMBRef<TMDPlayitem> TMDPlayitemStream::playitem() const {
    return primitiveObjectForKey<TMDPlayitem>("playitem");
}

bool TMDPlayitemStream::isAcceptedCodingType(Table table, uint32_t codingType) {
    switch (table) {
    case Table::Video1:
    case Table::Video2: return TMDCodingType::isVideo(codingType);
    case Table::Audio1:
    case Table::Audio2: return TMDCodingType::isAudio(codingType);
    case Table::PG:
    case Table::PipPG:
        return codingType == TMDCodingType::presentationGraphics || codingType == TMDCodingType::textSubtitle;
    case Table::IG: return codingType == TMDCodingType::interactiveGraphics;
    }
    return false;
}

// A type that is not a BD-ROM type at all gets its own message; otherwise the message also names
// the list that refused it.
std::string TMDPlayitemStream::refusalText(Table table, uint32_t codingType) {
    if (!TMDCodingType::isBDROM(codingType)) return TMDObjectsStrings::table().format(TMDObjectsMessage::notBdRomCodingType, static_cast<long>(codingType));
    return TMDObjectsStrings::table().format(TMDObjectsMessage::codingTypeNotInList, static_cast<long>(codingType), listName(table));
}

TMBRef<TMDPlayitemStream> TMDPlayitemStream::streamWithData(TMBByteReader& data, Table table,
                                                            const TMBTransactionObject* rootObject,
                                                            std::string* problem) {
    // Peeking leaves the reader at the start of the entry, because readEntry must consume the same
    // 16 bytes once the kind is known.
    const std::span<const uint8_t> entry = data.peek(entryLength);
    if (!data.ok()) return nullptr;
    const uint32_t codingType = entry[codingTypeOffset];
    if (!isAcceptedCodingType(table, codingType)) {
        if (problem) *problem = refusalText(table, codingType);
        // The position is still the entry's start, so an entry at 100 reports the failure at 111,
        // the coding type byte.
        data.failAt(data.position() + codingTypeOffset);
        return nullptr;
    }
    TMBRef<TMDPlayitemStream> stream;
    switch (table) {
    case Table::Video1: stream = TMDPlayitemVideoStream::playitemVideoStreamWithRootObject(rootObject); break;
    case Table::Video2: stream = TMDPlayitemVideo2Stream::playitemVideo2StreamWithRootObject(rootObject); break;
    case Table::Audio1: stream = TMDPlayitemAudioStream::playitemAudioStreamWithRootObject(rootObject); break;
    case Table::Audio2: stream = TMDPlayitemAudio2Stream::playitemAudio2StreamWithRootObject(rootObject); break;
    case Table::IG: stream = TMDPlayitemIGStream::playitemIGStreamWithRootObject(rootObject); break;
    case Table::PG:
    case Table::PipPG:
        // These two tables hold two kinds, so here the coding type decides; in the others the
        // table alone is enough.
        if (codingType == TMDCodingType::textSubtitle) stream = TMDPlayitemTextStream::playitemTextStreamWithRootObject(rootObject);
        else stream = TMDPlayitemPGStream::playitemPGStreamWithRootObject(rootObject);
        break;
    }
    if (!stream || !stream->readEntry(data)) return nullptr;
    return stream;
}

// Compares class identity rather than ancestry. A secondary audio stream derives from the primary
// audio kind, yet it must not pass for the primary audio table, as its trailer would be written
// there too.
bool TMDPlayitemStream::isKindForTable(Table table) const {
    const TMBTransactionClass& kind = objectTransactionClass();
    switch (table) {
    case Table::Video1: return &kind == &TMDPlayitemVideoStream::transactionClass();
    case Table::Video2: return &kind == &TMDPlayitemVideo2Stream::transactionClass();
    case Table::Audio1: return &kind == &TMDPlayitemAudioStream::transactionClass();
    case Table::Audio2: return &kind == &TMDPlayitemAudio2Stream::transactionClass();
    case Table::IG: return &kind == &TMDPlayitemIGStream::transactionClass();
    case Table::PG:
    case Table::PipPG:
        return &kind == &TMDPlayitemPGStream::transactionClass() || &kind == &TMDPlayitemTextStream::transactionClass();
    }
    return false;
}

bool TMDPlayitemStream::readEntry(TMBByteReader& data) {
    // The fixed part is parsed in its own 16-byte reader while the main reader moves past it, so
    // that readTrailer starts right after the entry.
    TMBByteReader entry = data.subReader(entryLength);
    if (!data.ok()) return false;
    const uint8_t length = entry.u8();
    const uint8_t type = entry.u8();
    // Only a zero length is refused. Other values are accepted but don't move the fields, which
    // stay at fixed offsets.
    if (length == 0) return false;
    setPrimitiveEntryType(type);
    if (type == 1) {
        setPrimitiveStreamPid(entry.u16be());
    } else if (type == 2) {
        setPrimitiveSubpathIndex(entry.u8());
        setPrimitiveSubpathClipIndex(entry.u8());
        setPrimitiveStreamPid(entry.u16be());
    } else if (type == 3) {
        setPrimitiveSubpathIndex(entry.u8());
        setPrimitiveStreamPid(entry.u16be());
    }
    // The branches stop at different offsets: 4 for type 1, 6 for type 2, 5 for type 3 and 2 for
    // any other type, whose PID and indexes stay unset. Seeking brings them all to the coding
    // type.
    entry.seek(codingTypeOffset);
    setPrimitiveStreamCodingType(entry.u8());
    const std::span<const uint8_t> attributes = entry.bytes(attributesLength);
    if (!entry.ok()) return false;
    takeAttributes(Attributes(attributes.data(), attributesLength));
    return readTrailer(data);
}

bool TMDPlayitemStream::asDataAppendedTo(TMBByteWriter& data) const {
    std::array<uint8_t, attributesLength> attributes{};
    // Done before the first append, so a language that can't be encoded fails without writing part
    // of an entry.
    if (!getAttributes(attributes)) return false;
    const std::size_t start = data.size();
    data.u8(streamEntryFieldLength);
    data.u8(static_cast<uint8_t>(entryType()));
    const uint16_t pid = static_cast<uint16_t>(streamPid());
    if (entryType() == 1) {
        data.u16be(pid);
    } else if (entryType() == 2) {
        data.u8(static_cast<uint8_t>(subpathIndex()));
        data.u8(static_cast<uint8_t>(subpathClipIndex()));
        data.u16be(pid);
    } else if (entryType() == 3) {
        data.u8(static_cast<uint8_t>(subpathIndex()));
        data.u16be(pid);
    }
    // Fills the stream entry up to 10 bytes whatever its type: type 1 has written 4 bytes and gets
    // 6 zeros, type 2 has written 6 and gets 4.
    data.zeros(start + streamEntryLength - data.size());
    data.u8(attributesFieldLength);
    data.u8(static_cast<uint8_t>(streamCodingType()));
    data.append(attributes);
    return appendTrailer(data);
}

bool TMDPlayitemStream::getLanguageBytes(MutableLanguageBytes bytes) const {
    return TMDAsciiCode::getBytes(bytes, languageCode());
}

void TMDPlayitemStream::takeLanguageBytes(LanguageBytes bytes) {
    setPrimitiveLanguageCode(TMDAsciiCode::stringFromBytes(bytes));
}

bool TMDPlayitemStream::readStreamNumbers(TMBByteReader& data, TMBValue::Array* numbers) {
    const uint8_t count = data.u8();
    data.skip(1);
    auto references = data.bytes(count);
    // Three references take six bytes in all: count, reserved byte, three numbers and one padding
    // byte.
    if (count % 2) data.skip(1);
    if (!data.ok()) return false;
    // The caller's list is touched only after the whole list was read without error.
    numbers->clear();
    // Widened before adding 1, so byte 255 gives stream number 256 instead of wrapping to 0.
    for (uint8_t reference : references) numbers->push_back(TMBValue(static_cast<unsigned>(reference) + 1));
    return true;
}

bool TMDPlayitemStream::appendStreamNumbers(TMBByteWriter& data, const TMBTransactionArrayRange<TMBValue>& numbers) {
    // The count has to fit in its single byte.
    if (numbers.size() > 255) return false;
    data.u8(static_cast<uint8_t>(numbers.size()));
    data.u8(0);
    for (const TMBValue& number : numbers) {
        const uint64_t n = number.uint64Value();
        // Numbers 1 to 256 map to bytes 0 to 255; 0 would wrap around when 1 is subtracted.
        if (!number.isNumber() || n < 1 || n > 256) return false;
        data.u8(static_cast<uint8_t>(n - 1));
    }
    if (numbers.size() % 2) data.u8(0);
    return true;
}
