/*
 * Reads and writes the 24-byte stream record shared by the stream kinds. The coding type selects
 * the subclass to create; this class then handles the PID, coding type and ISRC, while the
 * subclass handles its own attributes through takeAttributes() and getAttributes(). The text
 * helpers here convert language and ISRC for both directions.
 */
#include "TMDClipStream.h"

#include "TMDAsciiCode.h"
#include "TMDClipAudioStream.h"
#include "TMDCodingType.h"
#include "TMDClipIGStream.h"
#include "TMDClipPGStream.h"
#include "TMDClipTextStream.h"
#include "TMDClipVideoStream.h"
#include "TMDObjectsStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipStream)

namespace {

constexpr std::size_t codingInfoLengthOffset = 2;
constexpr std::size_t codingTypeOffset = 3;
constexpr std::size_t attributesOffset = 4;

TMBRef<TMDClipStream> streamForCodingType(uint32_t t, const TMBTransactionObject* rootObject) {
    if (TMDCodingType::isVideo(t)) return TMDClipVideoStream::clipVideoStreamWithRootObject(rootObject);
    if (TMDCodingType::isAudio(t)) return TMDClipAudioStream::clipAudioStreamWithRootObject(rootObject);
    if (t == TMDCodingType::presentationGraphics) return TMDClipPGStream::clipPGStreamWithRootObject(rootObject);
    if (t == TMDCodingType::interactiveGraphics) return TMDClipIGStream::clipIGStreamWithRootObject(rootObject);
    if (t == TMDCodingType::textSubtitle) return TMDClipTextStream::clipTextStreamWithRootObject(rootObject);
    return nullptr;
}

}  // namespace

TMBRef<TMDClipStream> TMDClipStream::clipStreamWithData(TMBByteReader& data, const TMBTransactionObject* rootObject,
                                                        std::string* problem) {
    // Taking the record moves the reader on by 24 bytes, so the start is kept to report a bad
    // field at its own offset: for a record at 100, a zero info length fails at 102 and an unknown
    // coding type at 103.
    const std::size_t start = data.position();
    const std::span<const uint8_t> bytes = data.bytes(recordLength);
    if (!data.ok()) return nullptr;
    const Record record(bytes.data(), recordLength);
    TMBByteReader fields(record);
    const uint16_t pid = fields.u16();
    const uint8_t infoLength = fields.u8();
    const uint8_t codingType = fields.u8();
    // Only zero is refused. Other lengths are accepted without changing how the record is read,
    // and the writer stores 21, the number of bytes after the length field.
    if (infoLength == 0) {
        data.failAt(start + codingInfoLengthOffset);
        return nullptr;
    }
    TMBRef<TMDClipStream> stream = streamForCodingType(codingType, rootObject);
    if (!stream) {
        if (problem)
            *problem = TMDObjectsStrings::table().format(TMDObjectsMessage::unknownStreamCodingType, static_cast<long>(pid), static_cast<long>(codingType));
        data.failAt(start + codingTypeOffset);
        return nullptr;
    }
    stream->setPrimitiveStreamPid(pid);
    stream->setPrimitiveStreamCodingType(codingType);
    stream->takeAttributes(record);
    stream->getIsrcFromBytes(record.subspan<isrcOffset, isrcLength>());
    return stream;
}

bool TMDClipStream::asDataAppendedTo(TMBByteWriter& data) const {
    // Starting from zeros means that bytes no one fills in, such as 20-23 after the ISRC, are
    // written as zero whatever the file read had there.
    std::array<uint8_t, recordLength> bytes{};
    const MutableRecord record(bytes);
    // Both conversions run before the first write, so text that does not fit its field leaves no
    // partial record behind.
    if (!getAttributes(record) || !getIsrcIntoBytes(record.subspan<isrcOffset, isrcLength>())) return false;
    data.u16be(static_cast<uint16_t>(streamPid()));
    data.u8(codingInfoLength);
    data.u8(static_cast<uint8_t>(streamCodingType()));
    // The first four bytes of the buffer are skipped because PID, length and coding type were just
    // written directly; 4 + 20 bytes make up the record.
    data.append(record.subspan<attributesOffset>());
    return true;
}

void TMDClipStream::getLanguageCodeFromBytes(LanguageBytes bytes) {
    setPrimitiveLanguageCode(TMDAsciiCode::stringFromBytes(bytes));
}

bool TMDClipStream::getLanguageCodeIntoBytes(MutableLanguageBytes bytes) const {
    return TMDAsciiCode::getBytes(bytes, languageCode());
}

void TMDClipStream::getIsrcFromBytes(std::span<const uint8_t, isrcLength> bytes) {
    setPrimitiveIsrc(TMDAsciiCode::stringFromBytes(bytes));
}

bool TMDClipStream::getIsrcIntoBytes(std::span<uint8_t, isrcLength> bytes) const {
    return TMDAsciiCode::getBytes(bytes, isrc());
}
