#pragma once
// One sub play item of a sub-path: a clip range (one or more clips) synchronised with a play item
// of the main path.
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"
#include "TMDPlayitemClip.h"

class TMDSubpath;

class TMDSubPlayitem : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDSubPlayitem, TMDObject)
public:
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, subpath)
    TMBRef<TMDSubpath> subpath() const;  // owner
    TMB_ARRAY_PROPERTY(TMDPlayitemClip, clips, Clips)
    TMB_PROPERTY(uint32_t, connectionCondition, ConnectionCondition)
    TMB_PROPERTY(uint32_t, inTime45KHz, InTime45KHz)
    TMB_PROPERTY(uint32_t, outTime45KHz, OutTime45KHz)
    TMB_PROPERTY(uint32_t, syncPlayitemIndex, SyncPlayitemIndex)
    TMB_PROPERTY(uint32_t, syncPlayitemTime45KHz, SyncPlayitemTime45KHz)

    static TMBRef<TMDSubPlayitem> subPlayitemWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDSubPlayitem> subPlayitemWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    // Fails without clips; the sync play item index is written as a file position (repeat counts).
    bool asDataAppendedTo(TMBByteWriter& data) const override;
};
