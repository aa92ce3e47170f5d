/*
 * Moves an audio stream's attributes between the model and its clip stream record. Byte 4 holds
 * the presentation type in its high half and the sampling frequency in its low half, so 0x61 gives
 * 6 and 1; bytes 5-7 hold the language.
 */
#include "TMDClipAudioStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipAudioStream)

TMBRef<TMDClipAudioStream> TMDClipAudioStream::clipAudioStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipAudioStream>(rootObject);
}

void TMDClipAudioStream::takeAttributes(Record record) {
    setPrimitiveAudioPresentationType(record[4] >> 4);
    setPrimitiveSamplingFrequency(record[4] & 0x0F);
    getLanguageCodeFromBytes(record.subspan<5, languageLength>());
}

bool TMDClipAudioStream::getAttributes(MutableRecord record) const {
    record[4] = static_cast<uint8_t>((audioPresentationType() & 0x0F) << 4 | (samplingFrequency() & 0x0F));
    return getLanguageCodeIntoBytes(record.subspan<5, languageLength>());
}
