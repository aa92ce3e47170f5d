#pragma once
// A secondary audio stream of a play item's stream number table, with the primary audio streams it may be mixed with.
#include "TMDPlayitemAudioStream.h"

class TMDPlayitemAudio2Stream : public TMDPlayitemAudioStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemAudio2Stream, TMDPlayitemAudioStream)
public:
    TMB_ARRAY_PROPERTY(TMBValue, audio1StreamNumbers, Audio1StreamNumbers)
    static TMBRef<TMDPlayitemAudio2Stream> playitemAudio2StreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    bool readTrailer(TMBByteReader& data) override;
    bool appendTrailer(TMBByteWriter& data) const override;
};
