#pragma once
// A presentation graphics (subtitle) stream of a play item's stream number table.
#include "TMDPlayitemStream.h"

class TMDPlayitemPGStream : public TMDPlayitemStream {
    TMB_TRANSACTION_CLASS(TMDPlayitemPGStream, TMDPlayitemStream)
public:
    static TMBRef<TMDPlayitemPGStream> playitemPGStreamWithRootObject(const TMBTransactionObject* rootObject);

protected:
    void takeAttributes(const uint8_t* attributes) override;
    bool getAttributes(uint8_t* attributes) const override;
};
