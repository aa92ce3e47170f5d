/*
 * Converts the four attribute bytes of an audio entry, with two 4-bit codes in byte 0 and the
 * language in bytes 1 to 3.
 */
#include "TMDPlayitemAudioStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemAudioStream)

TMBRef<TMDPlayitemAudioStream> TMDPlayitemAudioStream::playitemAudioStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemAudioStream>(rootObject);
}

void TMDPlayitemAudioStream::takeAttributes(Attributes attributes) {
    // A byte 0 of 0x61 gives presentation type 6 and sampling frequency 1.
    setPrimitiveAudioPresentationType(attributes[0] >> 4);
    setPrimitiveSamplingFrequency(attributes[0] & 0x0F);
    takeLanguageBytes(attributes.subspan<1, languageLength>());
}

bool TMDPlayitemAudioStream::getAttributes(MutableAttributes attributes) const {
    attributes[0] = static_cast<uint8_t>((audioPresentationType() & 0x0F) << 4 | (samplingFrequency() & 0x0F));
    return getLanguageBytes(attributes.subspan<1, languageLength>());
}

