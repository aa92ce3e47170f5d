#pragma once
// One STC sequence of a clip: the PCR PID, the source packet where it starts and its presentation
// start and end times.
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDObject.h"

class TMDClipSequence : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDClipSequence, TMDObject)
public:
    static constexpr std::size_t recordLength = 14;

    TMB_PROPERTY(uint32_t, pcrPid, PcrPid)
    TMB_PROPERTY(uint32_t, spnIndex, SpnIndex)
    TMB_PROPERTY(uint32_t, inPts45KHz, InPts45KHz)
    TMB_PROPERTY(uint32_t, outPts45KHz, OutPts45KHz)

    static TMBRef<TMDClipSequence> clipSequenceWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDClipSequence> clipSequenceWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    bool asDataAppendedTo(TMBByteWriter& data) const;
};
