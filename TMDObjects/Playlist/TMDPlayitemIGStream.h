#pragma once
// An interactive graphics (menu) stream of a play item's stream number table.
#include "TMDPlayitemStream.h"

class TMDPlayitemIGStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemIGStream, TMDPlayitemStream)
public:
    static TMBRef<TMDPlayitemIGStream> playitemIGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(Attributes attributes) override;
    bool getAttributes(MutableAttributes attributes) const override;
};
