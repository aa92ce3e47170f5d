#include "TMDClipTextStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipTextStream)

TMBRef<TMDClipTextStream> TMDClipTextStream::clipTextStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipTextStream>(rootObject);
}

void TMDClipTextStream::takeAttributes(const uint8_t* record) {
    setPrimitiveCharacterCode(record[4]);
    getLanguageCodeFromBytes(record + 5);
}

bool TMDClipTextStream::getAttributes(uint8_t* record) const {
    record[4] = static_cast<uint8_t>(characterCode());
    return getLanguageCodeIntoBytes(record + 5);
}
