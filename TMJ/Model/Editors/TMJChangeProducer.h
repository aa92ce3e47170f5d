#pragma once
// The common part of the job's change producers (its editors and its authoring information): the two
// change token sets of the producer interface, how an edit records its token in them, and the job model
// the producer belongs to (each declares its own link "model").
#include "TMBTransactionObject.h"
#include "TMJChangeProductionProtocol.h"
#include "TMJChangeToken.h"

class TMJModel;

class TMJChangeProducer : public TMBTransactionObject, public TMJChangeProductionProtocol {
    TMB_TRANSACTION_CLASS(TMJChangeProducer, TMBTransactionObject)
public:
    TMB_SET_PROPERTY(TMJChangeToken, relativeChangeTokens, RelativeChangeTokens)
    TMB_SET_PROPERTY_READONLY(TMJChangeToken, absoluteChangeTokens, AbsoluteChangeTokens)

    // The job model that holds the editor (none before it is added to one).
    TMBRef<TMJModel> model() const;
    // The absolute tokens, ordered by type and number.
    std::vector<TMJChangeTokenRef> sortedAbsoluteChangeTokens() const;
    // An archive's token sets must hold change tokens only.
    bool acceptsDecodedValues() const override;

protected:
    // An edit changed what the token names: it joins the relative set, and the absolute set exactly when
    // the content now differs from the source there.
    void recordChange(const TMJChangeTokenRef& token, bool differsFromSource);
};
