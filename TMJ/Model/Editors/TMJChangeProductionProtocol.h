#pragma once
// What the authoring information asks of an editor: the change tokens that say how the content now
// differs from its source (absolute), those recorded since the authoring information last processed
// the edits (relative), and the replacement of the relative set once it has.
#include <vector>

#include "TMBTransactionSetRange.h"
#include "TMJChangeToken.h"

class TMJChangeProductionProtocol {
public:
    virtual TMBTransactionSetRange<TMJChangeToken> absoluteChangeTokens() const = 0;
    virtual TMBTransactionSetRange<TMJChangeToken> relativeChangeTokens() const = 0;
    virtual void setRelativeChangeTokens(const std::vector<TMJChangeTokenRef>& tokens) = 0;

protected:
    ~TMJChangeProductionProtocol() = default;
};
