#pragma once
// What the authoring information asks of an editor: the change tokens that say how the content now
// differs from its source (absolute), those recorded since the authoring information last processed
// the edits (relative), and the replacement of the relative set once it has.
#include "TMBRef.h"
#include "TMBTransactionSetProxy.h"
#include "TMBValue.h"

class TMJChangeProductionProtocol {
public:
    virtual TMBRef<TMBTransactionSetProxy> absoluteChangeTokens() const = 0;
    virtual TMBRef<TMBTransactionSetProxy> relativeChangeTokens() const = 0;
    virtual void setRelativeChangeTokens(const TMBValue& tokens) = 0;

protected:
    ~TMJChangeProductionProtocol() = default;
};
