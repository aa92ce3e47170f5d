#pragma once
// One mark of a playlist (chapter or entry mark): a time on a play item, with its 14-byte record.
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"

class TMDPlaylistFile;

class TMDPlaymark : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDPlaymark, TMDObject)
public:
    static constexpr std::size_t recordLength = 14;

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, playlistFile)
    TMBRef<TMDPlaylistFile> playlistFile() const;  // owner
    TMB_PROPERTY(uint32_t, playmarkType, PlaymarkType)
    TMB_PROPERTY(uint32_t, playitemIndex, PlayitemIndex)
    TMB_PROPERTY(uint32_t, playmarkTime45KHz, PlaymarkTime45KHz)
    TMB_PROPERTY(uint32_t, timelineStreamPid, TimelineStreamPid)
    TMB_PROPERTY(uint32_t, playmarkDuration45KHz, PlaymarkDuration45KHz)

    static TMBRef<TMDPlaymark> playmarkWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDPlaymark> playmarkWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    // The play item index is written as the file position of the play item's first copy.
    bool asDataAppendedTo(TMBByteWriter& data) const override;
};
