#pragma once
// A text subtitle stream of a play item's stream number table, with its character code.
#include "TMDPlayitemStream.h"

class TMDPlayitemTextStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemTextStream, TMDPlayitemStream)
public:
    TMB_PROPERTY(uint32_t, characterCode, CharacterCode)
    static TMBRef<TMDPlayitemTextStream> playitemTextStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Attributes attributes) override;
    bool getAttributes(MutableAttributes attributes) const override;
};
