#include "TMDClipAudioStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipAudioStream)

TMBRef<TMDClipAudioStream> TMDClipAudioStream::clipAudioStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipAudioStream>(rootObject);
}

void TMDClipAudioStream::takeAttributes(const uint8_t* record) {
    setPrimitiveAudioPresentationType(record[4] >> 4);
    setPrimitiveSamplingFrequency(record[4] & 0x0F);
    getLanguageCodeFromBytes(record + 5);
}

bool TMDClipAudioStream::getAttributes(uint8_t* record) const {
    record[4] = static_cast<uint8_t>((audioPresentationType() & 0x0F) << 4 | (samplingFrequency() & 0x0F));
    return getLanguageCodeIntoBytes(record + 5);
}
