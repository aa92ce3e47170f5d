#pragma once
// A presentation graphics (subtitle) stream of a play item's stream number table.
#include "TMDPlayitemStream.h"

class TMDPlayitemPGStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemPGStream, TMDPlayitemStream)
public:
    static TMBRef<TMDPlayitemPGStream> playitemPGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Attributes attributes) override;
    bool getAttributes(MutableAttributes attributes) const override;
};
