#include "TMDPlayitemPGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemPGStream)

TMBRef<TMDPlayitemPGStream> TMDPlayitemPGStream::playitemPGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemPGStream>(rootObject);
}

void TMDPlayitemPGStream::takeAttributes(const uint8_t* attributes) {
    takeLanguageBytes(attributes);
}

bool TMDPlayitemPGStream::getAttributes(uint8_t* attributes) const {
    return getLanguageBytes(attributes);
}

