#include "TMDClipStream.h"

#include "TMDAsciiCode.h"
#include "TMDClipAudioStream.h"
#include "TMDClipIGStream.h"
#include "TMDClipPGStream.h"
#include "TMDClipTextStream.h"
#include "TMDClipVideoStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipStream)

namespace {

constexpr std::size_t languageLength = 3;
constexpr std::size_t isrcLength = 12;

TMBRef<TMDClipStream> streamForCodingType(uint32_t t, const TMBTransactionObject* rootObject) {
    if (t == 0x02 || t == 0x1B || t == 0xEA) return TMDClipVideoStream::clipVideoStreamWithRootObject(rootObject);
    if ((t >= 0x80 && t <= 0x86) || t == 0xA1 || t == 0xA2) return TMDClipAudioStream::clipAudioStreamWithRootObject(rootObject);
    if (t == 0x90) return TMDClipPGStream::clipPGStreamWithRootObject(rootObject);
    if (t == 0x91) return TMDClipIGStream::clipIGStreamWithRootObject(rootObject);
    if (t == 0x92) return TMDClipTextStream::clipTextStreamWithRootObject(rootObject);
    return nullptr;
}

}  // namespace

TMBRef<TMDClipStream> TMDClipStream::clipStreamWithData(TMBByteReader& data, const TMBTransactionObject* rootObject) {
    auto record = data.bytes(recordLength);
    if (!data.ok() || record[2] == 0) return nullptr;
    TMBRef<TMDClipStream> stream = streamForCodingType(record[3], rootObject);
    if (!stream) return nullptr;
    stream->setPrimitiveStreamPid(static_cast<uint32_t>(record[0]) << 8 | record[1]);
    stream->setPrimitiveStreamCodingType(record[3]);
    stream->takeAttributes(record.data());
    stream->getIsrcFromBytes(record.data() + 8);
    return stream;
}

bool TMDClipStream::asDataAppendedTo(TMBByteWriter& data) const {
    uint8_t record[recordLength] = {};
    record[0] = static_cast<uint8_t>(streamPid() >> 8);
    record[1] = static_cast<uint8_t>(streamPid());
    record[2] = codingInfoLength;
    record[3] = static_cast<uint8_t>(streamCodingType());
    if (!getAttributes(record) || !getIsrcIntoBytes(record + 8)) return false;
    data.append(std::span<const uint8_t>(record, recordLength));
    return true;
}

void TMDClipStream::getLanguageCodeFromBytes(const uint8_t* bytes) {
    setPrimitiveLanguageCode(TMDAsciiCode::stringFromBytes(bytes, languageLength));
}

bool TMDClipStream::getLanguageCodeIntoBytes(uint8_t* bytes) const {
    return TMDAsciiCode::getBytes(bytes, languageLength, languageCode());
}

void TMDClipStream::getIsrcFromBytes(const uint8_t* bytes) {
    setPrimitiveIsrc(TMDAsciiCode::stringFromBytes(bytes, isrcLength));
}

bool TMDClipStream::getIsrcIntoBytes(uint8_t* bytes) const {
    return TMDAsciiCode::getBytes(bytes, isrcLength, isrc());
}
