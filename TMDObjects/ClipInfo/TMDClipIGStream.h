#pragma once
// An interactive graphics (menu) stream of a clip, with its language.
#include "TMDClipStream.h"

class TMDClipIGStream : public TMDClipStream {
    TMB_TRANSACTION_CLASS(TMDClipIGStream, TMDClipStream)
public:
    static TMBRef<TMDClipIGStream> clipIGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Record record) override;
    bool getAttributes(MutableRecord record) const override;
};
