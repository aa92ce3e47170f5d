#pragma once
// A video stream of a clip: format, frame rate, aspect ratio and closed captions.
#include "TMDClipStream.h"

class TMDClipVideoStream : public TMDClipStream {
    TMB_TRANSACTION_CLASS(TMDClipVideoStream, TMDClipStream)
public:
    TMB_PROPERTY(uint32_t, videoFormat, VideoFormat)
    TMB_PROPERTY(uint32_t, frameRateCode, FrameRateCode)
    TMB_PROPERTY(uint32_t, aspectRatio, AspectRatio)
    TMB_PROPERTY(bool, hasClosedCaptions, HasClosedCaptions)
    static TMBRef<TMDClipVideoStream> clipVideoStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Record record) override;
    bool getAttributes(MutableRecord record) const override;
};
