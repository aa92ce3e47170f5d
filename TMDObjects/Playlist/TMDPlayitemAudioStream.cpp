#include "TMDPlayitemAudioStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemAudioStream)

TMBRef<TMDPlayitemAudioStream> TMDPlayitemAudioStream::playitemAudioStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemAudioStream>(rootObject);
}

void TMDPlayitemAudioStream::takeAttributes(const uint8_t* attributes) {
    setPrimitiveAudioPresentationType(attributes[0] >> 4);
    setPrimitiveSamplingFrequency(attributes[0] & 0x0F);
    takeLanguageBytes(attributes + 1);
}

bool TMDPlayitemAudioStream::getAttributes(uint8_t* attributes) const {
    attributes[0] = static_cast<uint8_t>((audioPresentationType() & 0x0F) << 4 | (samplingFrequency() & 0x0F));
    return getLanguageBytes(attributes + 1);
}

