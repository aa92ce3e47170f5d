#pragma once
// A text subtitle stream of a clip: character code and language.
#include "TMDClipStream.h"

class TMDClipTextStream : public TMDClipStream {
    TMB_TRANSACTION_CLASS(TMDClipTextStream, TMDClipStream)
public:
    TMB_PROPERTY(uint32_t, characterCode, CharacterCode)
    static TMBRef<TMDClipTextStream> clipTextStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Record record) override;
    bool getAttributes(MutableRecord record) const override;
};
