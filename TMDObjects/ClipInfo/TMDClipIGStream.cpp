/*
 * Moves the language code of a menu stream between the model and bytes 4-6 of its record, with no
 * attribute byte before it.
 */
#include "TMDClipIGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipIGStream)

TMBRef<TMDClipIGStream> TMDClipIGStream::clipIGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipIGStream>(rootObject);
}

void TMDClipIGStream::takeAttributes(Record record) {
    getLanguageCodeFromBytes(record.subspan<4, languageLength>());
}

bool TMDClipIGStream::getAttributes(MutableRecord record) const {
    return getLanguageCodeIntoBytes(record.subspan<4, languageLength>());
}
