#pragma once
// A secondary video stream of a play item's stream number table, with the secondary audio and picture-in-picture subtitle streams it may be shown with.
#include "TMDPlayitemVideoStream.h"

class TMDPlayitemVideo2Stream : public TMDPlayitemVideoStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemVideo2Stream, TMDPlayitemVideoStream)
public:
    TMB_ARRAY_PROPERTY(TMBValue, audio2StreamNumbers, Audio2StreamNumbers)
    TMB_ARRAY_PROPERTY(TMBValue, pipStreamNumbers, PipStreamNumbers)
    static TMBRef<TMDPlayitemVideo2Stream> playitemVideo2StreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    bool readTrailer(TMBByteReader& data) override;
    bool appendTrailer(TMBByteWriter& data) const override;
};
