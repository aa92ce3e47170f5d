/*
 * Packs the four video attributes into bytes 4 and 5 of a stream record and unpacks them again, so
 * a byte 4 of 0x61 means format 6 and frame rate code 1; the record must hold at least six bytes.
 */
#include "TMDClipVideoStream.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipVideoStream)

TMBRef<TMDClipVideoStream> TMDClipVideoStream::clipVideoStreamWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipVideoStream>(rootObject);
}

void TMDClipVideoStream::takeAttributes(Record record) {
    setPrimitiveVideoFormat(record[4] >> 4);
    setPrimitiveFrameRateCode(record[4] & 0x0F);
    setPrimitiveAspectRatio(record[5] >> 4);
    setPrimitiveHasClosedCaptions((record[5] & 0x02) != 0);
}

bool TMDClipVideoStream::getAttributes(MutableRecord record) const {
    record[4] = static_cast<uint8_t>((videoFormat() & 0x0F) << 4 | (frameRateCode() & 0x0F));
    record[5] = static_cast<uint8_t>((aspectRatio() & 0x0F) << 4 | (hasClosedCaptions() ? 0x02 : 0));
    return true;
}
