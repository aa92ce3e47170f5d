/*
 * Extends the audio entry with a trailing list of primary audio stream numbers. The base class's
 * list helpers convert it, and the property is set only after the whole list has been read.
 */
#include "TMDPlayitemAudio2Stream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemAudio2Stream)

TMBRef<TMDPlayitemAudio2Stream> TMDPlayitemAudio2Stream::playitemAudio2StreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemAudio2Stream>(rootObject);
}

bool TMDPlayitemAudio2Stream::readTrailer(TMBByteReader& data) {
    TMBValue::Array numbers;
    if (!readStreamNumbers(data, &numbers)) return false;
    setAudio1StreamNumbers(numbers);
    return true;
}

bool TMDPlayitemAudio2Stream::appendTrailer(TMBByteWriter& data) const {
    return appendStreamNumbers(data, audio1StreamNumbers());
}
