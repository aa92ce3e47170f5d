#pragma once
// An interactive graphics (menu) stream of a play item's stream number table.
#include "TMDPlayitemStream.h"

class TMDPlayitemIGStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemIGStream, TMDPlayitemStream)
public:
    static TMBRef<TMDPlayitemIGStream> playitemIGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(const uint8_t* attributes) override;
    bool getAttributes(uint8_t* attributes) const override;
};
