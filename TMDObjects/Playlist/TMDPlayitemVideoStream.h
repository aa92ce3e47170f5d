#pragma once
// A video stream of a play item's stream number table, with its format and frame rate codes.
#include "TMDPlayitemStream.h"

class TMDPlayitemVideoStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemVideoStream, TMDPlayitemStream)
public:
    TMB_PROPERTY(uint32_t, videoFormat, VideoFormat)
    TMB_PROPERTY(uint32_t, frameRateCode, FrameRateCode)
    static TMBRef<TMDPlayitemVideoStream> playitemVideoStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Attributes attributes) override;
    bool getAttributes(MutableAttributes attributes) const override;
};
