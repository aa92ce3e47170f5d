#pragma once
// One clip reference of a playlist: an angle of a play item or a clip of a sub play item (clip
// number and STC id), with its 10-byte record (five digits, "M2TS", STC id).
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"

class TMDPlayitemClip : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDPlayitemClip, TMDObject)
public:
    static constexpr std::size_t recordLength = 10;

    TMB_PROPERTY(uint32_t, clipNumber, ClipNumber)
    TMB_PROPERTY(uint32_t, stcID, StcID)

    static TMBRef<TMDPlayitemClip> playitemClipWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDPlayitemClip> playitemClipWithClipNumber(uint32_t clipNumber, uint32_t stcID,
                                                              const TMBTransactionObject* rootObject);
    // Reads one 10-byte record at the reader's position; null when the name is not five digits or
    // the codec is not "M2TS".
    static TMBRef<TMDPlayitemClip> playitemClipWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    bool asDataAppendedTo(TMBByteWriter& data) const override;

    // The five digits and "M2TS" of a clip name as they stand in playlist records.
    static bool readClipName(TMBByteReader& data, uint32_t* clipNumber);
    static bool appendClipName(TMBByteWriter& data, uint32_t clipNumber);
};
