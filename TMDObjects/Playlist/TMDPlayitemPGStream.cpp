/*
 * Maps the language to attribute bytes 0 to 2. Reading drops byte 3, and writing leaves it at the
 * zero that the base class put there.
 */
#include "TMDPlayitemPGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemPGStream)

TMBRef<TMDPlayitemPGStream> TMDPlayitemPGStream::playitemPGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemPGStream>(rootObject);
}

void TMDPlayitemPGStream::takeAttributes(Attributes attributes) {
    takeLanguageBytes(attributes.first<languageLength>());
}

bool TMDPlayitemPGStream::getAttributes(MutableAttributes attributes) const {
    return getLanguageBytes(attributes.first<languageLength>());
}

