/*
 * Packs the format and frame rate codes into the first attribute byte and unpacks them: format 2
 * with rate code 1 is stored as 0x21.
 */
#include "TMDPlayitemVideoStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemVideoStream)

TMBRef<TMDPlayitemVideoStream> TMDPlayitemVideoStream::playitemVideoStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemVideoStream>(rootObject);
}

void TMDPlayitemVideoStream::takeAttributes(Attributes attributes) {
    setPrimitiveVideoFormat(attributes[0] >> 4);
    setPrimitiveFrameRateCode(attributes[0] & 0x0F);
}

bool TMDPlayitemVideoStream::getAttributes(MutableAttributes attributes) const {
    // Codes are cut to four bits, so a value of 0x12 is written as 2.
    attributes[0] = static_cast<uint8_t>((videoFormat() & 0x0F) << 4 | (frameRateCode() & 0x0F));
    return true;
}

