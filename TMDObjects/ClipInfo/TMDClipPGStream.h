#pragma once
// A presentation graphics (subtitle) stream of a clip, with its language.
#include "TMDClipStream.h"

class TMDClipPGStream : public TMDClipStream {
    TMB_TRANSACTION_CLASS(TMDClipPGStream, TMDClipStream)
public:
    static TMBRef<TMDClipPGStream> clipPGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Record record) override;
    bool getAttributes(MutableRecord record) const override;
};
