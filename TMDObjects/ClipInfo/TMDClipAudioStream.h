#pragma once
// An audio stream of a clip: presentation type, sampling frequency and language.
#include "TMDClipStream.h"

class TMDClipAudioStream : public TMDClipStream {
    TMB_TRANSACTION_CLASS(TMDClipAudioStream, TMDClipStream)
public:
    TMB_PROPERTY(uint32_t, audioPresentationType, AudioPresentationType)
    TMB_PROPERTY(uint32_t, samplingFrequency, SamplingFrequency)
    static TMBRef<TMDClipAudioStream> clipAudioStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Record record) override;
    bool getAttributes(MutableRecord record) const override;
};
