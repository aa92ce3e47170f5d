/*
 * Moves the language code of a subtitle stream between the model and bytes 4-6 of its record, the
 * same place as for menu streams.
 */
#include "TMDClipPGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipPGStream)

TMBRef<TMDClipPGStream> TMDClipPGStream::clipPGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipPGStream>(rootObject);
}

void TMDClipPGStream::takeAttributes(Record record) {
    getLanguageCodeFromBytes(record.subspan<4, languageLength>());
}

bool TMDClipPGStream::getAttributes(MutableRecord record) const {
    return getLanguageCodeIntoBytes(record.subspan<4, languageLength>());
}
