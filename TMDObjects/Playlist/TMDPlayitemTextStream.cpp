#include "TMDPlayitemTextStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemTextStream)

TMBRef<TMDPlayitemTextStream> TMDPlayitemTextStream::playitemTextStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemTextStream>(rootObject);
}

void TMDPlayitemTextStream::takeAttributes(const uint8_t* attributes) {
    setPrimitiveCharacterCode(attributes[0]);
    takeLanguageBytes(attributes + 1);
}

bool TMDPlayitemTextStream::getAttributes(uint8_t* attributes) const {
    attributes[0] = static_cast<uint8_t>(characterCode());
    return getLanguageBytes(attributes + 1);
}

