/*
 * Places the character code in attribute byte 0 and the language in bytes 1 to 3, one byte later
 * than in a presentation graphics entry. Writing fails if the language can't be encoded.
 */
#include "TMDPlayitemTextStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemTextStream)

TMBRef<TMDPlayitemTextStream> TMDPlayitemTextStream::playitemTextStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemTextStream>(rootObject);
}

void TMDPlayitemTextStream::takeAttributes(Attributes attributes) {
    setPrimitiveCharacterCode(attributes[0]);
    takeLanguageBytes(attributes.subspan<1, languageLength>());
}

bool TMDPlayitemTextStream::getAttributes(MutableAttributes attributes) const {
    attributes[0] = static_cast<uint8_t>(characterCode());
    return getLanguageBytes(attributes.subspan<1, languageLength>());
}

