/*
 * Declares the link between a playlist and its sub play items: a sub-path reaches its playlist as
 * owner and is in turn the owner its items refer to.
 */
#pragma once
// One sub-path of a playlist: its type, repeat flag and sub play items.
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"
#include "TMDSubPlayitem.h"

// Only declared here, because TMDPlaylistFile.h includes this header.
class TMDPlaylistFile;

class TMDSubpath : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDSubpath, TMDObject)
public:
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, playlistFile)
    TMBRef<TMDPlaylistFile> playlistFile() const;  // owner
    TMB_PROPERTY(uint32_t, subpathType, SubpathType)
    TMB_PROPERTY(bool, isRepeat, IsRepeat)
    TMB_ARRAY_PROPERTY(TMDSubPlayitem, subPlayitems, SubPlayitems, TMBProperty::inverse("subpath"))

    static TMBRef<TMDSubpath> subpathWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDSubpath> subpathWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    // False for a count of zero or above 255, or when an item can't be written.
    bool asDataAppendedTo(TMBByteWriter& data) const override;
};
