#include "TMDClipIGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipIGStream)

TMBRef<TMDClipIGStream> TMDClipIGStream::clipIGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipIGStream>(rootObject);
}

void TMDClipIGStream::takeAttributes(const uint8_t* record) {
    getLanguageCodeFromBytes(record + 4);
}

bool TMDClipIGStream::getAttributes(uint8_t* record) const {
    return getLanguageCodeIntoBytes(record + 4);
}
