#include "TMDClipPGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipPGStream)

TMBRef<TMDClipPGStream> TMDClipPGStream::clipPGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipPGStream>(rootObject);
}

void TMDClipPGStream::takeAttributes(const uint8_t* record) {
    getLanguageCodeFromBytes(record + 4);
}

bool TMDClipPGStream::getAttributes(uint8_t* record) const {
    return getLanguageCodeIntoBytes(record + 4);
}
