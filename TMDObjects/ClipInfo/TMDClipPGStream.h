#pragma once
// A presentation graphics (subtitle) stream of a clip, with its language.
#include "TMDClipStream.h"

class TMDClipPGStream : public TMDClipStream {
    TMB_TRANSACTION_CLASS(TMDClipPGStream, TMDClipStream)
public:
    static TMBRef<TMDClipPGStream> clipPGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(const uint8_t* record) override;
    bool getAttributes(uint8_t* record) const override;
};
