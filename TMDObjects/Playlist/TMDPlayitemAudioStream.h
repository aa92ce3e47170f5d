#pragma once
// An audio stream of a play item's stream number table, with its presentation type, sampling frequency and language.
#include "TMDPlayitemStream.h"

class TMDPlayitemAudioStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemAudioStream, TMDPlayitemStream)
public:
    TMB_PROPERTY(uint32_t, audioPresentationType, AudioPresentationType)
    TMB_PROPERTY(uint32_t, samplingFrequency, SamplingFrequency)
    static TMBRef<TMDPlayitemAudioStream> playitemAudioStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Attributes attributes) override;
    bool getAttributes(MutableAttributes attributes) const override;
};
