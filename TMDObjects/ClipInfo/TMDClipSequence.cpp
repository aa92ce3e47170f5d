/*
 * Converts one STC sequence record to and from an object: a 2-byte PID and three 4-byte values,
 * big-endian, in the same order both ways.
 */
#include "TMDClipSequence.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipSequence)

TMBRef<TMDClipSequence> TMDClipSequence::clipSequenceWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipSequence>(rootObject);
}

TMBRef<TMDClipSequence> TMDClipSequence::clipSequenceWithData(TMBByteReader& data, const TMBTransactionObject* rootObject) {
    TMBByteReader record = data.subReader(recordLength);
    // Testing data alone is enough: once 14 bytes could be taken, the reads below use exactly 2 +
    // 4 + 4 + 4 of them.
    if (!data.ok()) return nullptr;
    TMBRef<TMDClipSequence> sequence = clipSequenceWithRootObject(rootObject);
    sequence->setPrimitivePcrPid(record.u16be());
    sequence->setPrimitiveSpnIndex(record.u32be());
    sequence->setPrimitiveInPts45KHz(record.u32be());
    sequence->setPrimitiveOutPts45KHz(record.u32be());
    return sequence;
}

bool TMDClipSequence::asDataAppendedTo(TMBByteWriter& data) const {
    data.u16be(static_cast<uint16_t>(pcrPid()));
    data.u32be(spnIndex());
    data.u32be(inPts45KHz());
    data.u32be(outPts45KHz());
    return true;
}
