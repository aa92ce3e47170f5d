/*
 * Moves a text subtitle stream's attributes between the model and its record: the character code
 * is the whole of byte 4, which pushes the language to bytes 5-7, as in audio streams.
 */
#include "TMDClipTextStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipTextStream)

TMBRef<TMDClipTextStream> TMDClipTextStream::clipTextStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipTextStream>(rootObject);
}

void TMDClipTextStream::takeAttributes(Record record) {
    setPrimitiveCharacterCode(record[4]);
    getLanguageCodeFromBytes(record.subspan<5, languageLength>());
}

bool TMDClipTextStream::getAttributes(MutableRecord record) const {
    record[4] = static_cast<uint8_t>(characterCode());
    return getLanguageCodeIntoBytes(record.subspan<5, languageLength>());
}
