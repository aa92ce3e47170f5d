#include "TMDPlayitemStream.h"

#include "TMDAsciiCode.h"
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

constexpr uint32_t pgCodingType = 0x90;
constexpr uint32_t igCodingType = 0x91;
constexpr uint32_t textCodingType = 0x92;

bool isVideoCodingType(uint32_t t) { return t == 0x02 || t == 0x1B || t == 0xEA; }
bool isAudioCodingType(uint32_t t) { return (t >= 0x80 && t <= 0x86) || t == 0xA1 || t == 0xA2; }

}  // namespace

TMBRef<TMDPlayitem> TMDPlayitemStream::playitem() const {
    return primitiveObjectForKey<TMDPlayitem>("playitem");
}

bool TMDPlayitemStream::isAcceptedCodingType(Table table, uint32_t codingType) {
    switch (table) {
    case Table::Video1:
    case Table::Video2: return isVideoCodingType(codingType);
    case Table::Audio1:
    case Table::Audio2: return isAudioCodingType(codingType);
    case Table::PG:
    case Table::PipPG: return codingType == pgCodingType || codingType == textCodingType;
    case Table::IG: return codingType == igCodingType;
    }
    return false;
}

TMBRef<TMDPlayitemStream> TMDPlayitemStream::streamWithData(TMBByteReader& data, Table table,
                                                            const TMBTransactionObject* rootObject) {
    if (!data.require(entryLength)) return nullptr;
    const uint32_t codingType = data.data()[data.position() + 11];
    if (!isAcceptedCodingType(table, codingType)) return nullptr;
    TMBRef<TMDPlayitemStream> stream;
    switch (table) {
    case Table::Video1: stream = TMDPlayitemVideoStream::playitemVideoStreamWithRootObject(rootObject); break;
    case Table::Video2: stream = TMDPlayitemVideo2Stream::playitemVideo2StreamWithRootObject(rootObject); break;
    case Table::Audio1: stream = TMDPlayitemAudioStream::playitemAudioStreamWithRootObject(rootObject); break;
    case Table::Audio2: stream = TMDPlayitemAudio2Stream::playitemAudio2StreamWithRootObject(rootObject); break;
    case Table::IG: stream = TMDPlayitemIGStream::playitemIGStreamWithRootObject(rootObject); break;
    case Table::PG:
    case Table::PipPG:
        if (codingType == textCodingType) stream = TMDPlayitemTextStream::playitemTextStreamWithRootObject(rootObject);
        else stream = TMDPlayitemPGStream::playitemPGStreamWithRootObject(rootObject);
        break;
    }
    if (!stream || !stream->readEntry(data)) return nullptr;
    return stream;
}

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
    TMBByteReader entry = data.subReader(entryLength);
    if (!data.ok()) return false;
    const uint8_t length = entry.u8();
    const uint8_t type = entry.u8();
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
    entry.seek(11);
    setPrimitiveStreamCodingType(entry.u8());
    takeAttributes(entry.bytes(4).data());
    return entry.ok() && readTrailer(data);
}

bool TMDPlayitemStream::asDataAppendedTo(TMBByteWriter& data) const {
    uint8_t entry[entryLength] = {};
    entry[0] = 9;
    entry[1] = static_cast<uint8_t>(entryType());
    const uint32_t pid = streamPid();
    if (entryType() == 1) {
        entry[2] = static_cast<uint8_t>(pid >> 8);
        entry[3] = static_cast<uint8_t>(pid);
    } else if (entryType() == 2) {
        entry[2] = static_cast<uint8_t>(subpathIndex());
        entry[3] = static_cast<uint8_t>(subpathClipIndex());
        entry[4] = static_cast<uint8_t>(pid >> 8);
        entry[5] = static_cast<uint8_t>(pid);
    } else if (entryType() == 3) {
        entry[2] = static_cast<uint8_t>(subpathIndex());
        entry[3] = static_cast<uint8_t>(pid >> 8);
        entry[4] = static_cast<uint8_t>(pid);
    }
    entry[10] = 5;
    entry[11] = static_cast<uint8_t>(streamCodingType());
    if (!getAttributes(entry + 12)) return false;
    data.append(std::span<const uint8_t>(entry, entryLength));
    return appendTrailer(data);
}

bool TMDPlayitemStream::getLanguageBytes(uint8_t* bytes) const {
    return TMDAsciiCode::getBytes(bytes, 3, languageCode());
}

void TMDPlayitemStream::takeLanguageBytes(const uint8_t* bytes) {
    setPrimitiveLanguageCode(TMDAsciiCode::stringFromBytes(bytes, 3));
}

bool TMDPlayitemStream::readStreamNumbers(TMBByteReader& data, TMBValue::Array* numbers) {
    const uint8_t count = data.u8();
    data.skip(1);
    auto references = data.bytes(count);
    if (count % 2) data.skip(1);
    if (!data.ok()) return false;
    numbers->clear();
    for (uint8_t reference : references) numbers->push_back(TMBValue(static_cast<unsigned>(reference) + 1));
    return true;
}

bool TMDPlayitemStream::appendStreamNumbers(TMBByteWriter& data, const TMBTransactionArrayRange<TMBValue>& numbers) {
    if (numbers.size() > 255) return false;
    data.u8(static_cast<uint8_t>(numbers.size()));
    data.u8(0);
    for (const TMBValue& number : numbers) {
        const uint64_t n = number.uint64Value();
        if (!number.isNumber() || n < 1 || n > 256) return false;
        data.u8(static_cast<uint8_t>(n - 1));
    }
    if (numbers.size() % 2) data.u8(0);
    return true;
}
