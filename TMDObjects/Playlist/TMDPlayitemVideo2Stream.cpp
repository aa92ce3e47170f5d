/*
 * Adds two reference lists after the video entry: secondary audio numbers first, then
 * picture-in-picture numbers. Reading and writing must keep this order, since nothing in the data
 * labels the lists.
 */
#include "TMDPlayitemVideo2Stream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemVideo2Stream)

TMBRef<TMDPlayitemVideo2Stream> TMDPlayitemVideo2Stream::playitemVideo2StreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemVideo2Stream>(rootObject);
}

bool TMDPlayitemVideo2Stream::readTrailer(TMBByteReader& data) {
    TMBValue::Array audio2, pip;
    // Both lists are parsed before either property is set.
    if (!readStreamNumbers(data, &audio2) || !readStreamNumbers(data, &pip)) return false;
    setAudio2StreamNumbers(audio2);
    setPipStreamNumbers(pip);
    return true;
}

bool TMDPlayitemVideo2Stream::appendTrailer(TMBByteWriter& data) const {
    return appendStreamNumbers(data, audio2StreamNumbers()) &&
           appendStreamNumbers(data, pipStreamNumbers());
}
