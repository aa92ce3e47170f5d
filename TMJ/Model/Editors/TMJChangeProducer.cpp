/*
 * Records edits in two token sets: the relative set gathers what was touched, while the absolute
 * set follows whether the content still differs.
 */
#include "TMJChangeProducer.h"

#include "TMJModel.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJChangeProducer)

TMBRef<TMJModel> TMJChangeProducer::model() const { return primitiveObjectForKey<TMJModel>("model"); }

std::vector<TMJChangeTokenRef> TMJChangeProducer::sortedAbsoluteChangeTokens() const {
    return TMJChangeToken::sortedTokens(absoluteChangeTokens().vector());
}

bool TMJChangeProducer::acceptsDecodedValues() const {
    // A single foreign element in either set refuses the whole object.
    for (const char* key : {"relativeChangeTokens", "absoluteChangeTokens"})
        for (const TMBValue& token : primitiveValueForKey(key).setValue())
            if (!token.object<TMJChangeToken>()) return false;
    return true;
}

void TMJChangeProducer::recordChange(const TMJChangeTokenRef& token, bool differsFromSource) {
    addRelativeChangeTokensObject(token);
    // Editing a value and then restoring it leaves its token in the relative set but takes it out
    // of the absolute one.
    if (differsFromSource)
        addPrimitiveKeyObject("absoluteChangeTokens", TMBValue(token));
    else
        removePrimitiveKeyObject("absoluteChangeTokens", TMBValue(token));
}
