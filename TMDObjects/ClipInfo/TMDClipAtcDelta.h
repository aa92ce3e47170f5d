#pragma once
// One ATC delta entry of a clip information file: the arrival clock jump to a following clip.
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDObject.h"

class TMDClipAtcDelta : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDClipAtcDelta, TMDObject)
public:
    static constexpr std::size_t recordLength = 14;

    TMB_PROPERTY(uint32_t, atcDelta27MHz, AtcDelta27MHz)
    TMB_PROPERTY(uint32_t, followingClipNumber, FollowingClipNumber)

    static TMBRef<TMDClipAtcDelta> clipAtcDeltaWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDClipAtcDelta> clipAtcDeltaWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    bool asDataAppendedTo(TMBByteWriter& data) const;
};
