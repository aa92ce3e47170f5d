#include "TMDPlayitemIGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemIGStream)

TMBRef<TMDPlayitemIGStream> TMDPlayitemIGStream::playitemIGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemIGStream>(rootObject);
}

void TMDPlayitemIGStream::takeAttributes(const uint8_t* attributes) {
    takeLanguageBytes(attributes);
}

bool TMDPlayitemIGStream::getAttributes(uint8_t* attributes) const {
    return getLanguageBytes(attributes);
}

