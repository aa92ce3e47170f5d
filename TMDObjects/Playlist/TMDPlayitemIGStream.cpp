/*
 * Keeps the language in attribute bytes 0 to 2. Byte 3 is ignored on reading and keeps the zero
 * set by the base class on writing.
 */
#include "TMDPlayitemIGStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemIGStream)

TMBRef<TMDPlayitemIGStream> TMDPlayitemIGStream::playitemIGStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemIGStream>(rootObject);
}

void TMDPlayitemIGStream::takeAttributes(Attributes attributes) {
    takeLanguageBytes(attributes.first<languageLength>());
}

bool TMDPlayitemIGStream::getAttributes(MutableAttributes attributes) const {
    return getLanguageBytes(attributes.first<languageLength>());
}

