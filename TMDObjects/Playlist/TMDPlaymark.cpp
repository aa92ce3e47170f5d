/*
 * Converts one playlist mark between its record and the model. Reading keeps the file's play item
 * index unchanged; writing asks the owning playlist for the matching file position, which is
 * larger when earlier play items repeat.
 */
#include "TMDPlaymark.h"

#include "TMDPlaylistFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlaymark)

TMBRef<TMDPlaylistFile> TMDPlaymark::playlistFile() const {
    return primitiveObjectForKey<TMDPlaylistFile>("playlistFile");
}

TMBRef<TMDPlaymark> TMDPlaymark::playmarkWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlaymark>(rootObject);
}

TMBRef<TMDPlaymark> TMDPlaymark::playmarkWithData(TMBByteReader& data, const TMBTransactionObject* rootObject) {
    // The 14 bytes are 1 + 1 + 2 + 4 + 2 + 4; once the sub-reader has them, the field reads need
    // no further check.
    TMBByteReader record = data.subReader(recordLength);
    if (!data.ok()) return nullptr;
    TMBRef<TMDPlaymark> mark = playmarkWithRootObject(rootObject);
    record.skip(1);
    mark->setPrimitivePlaymarkType(record.u8());
    mark->setPrimitivePlayitemIndex(record.u16be());
    mark->setPrimitivePlaymarkTime45KHz(record.u32be());
    mark->setPrimitiveTimelineStreamPid(record.u16be());
    mark->setPrimitivePlaymarkDuration45KHz(record.u32be());
    return mark;
}

bool TMDPlaymark::asDataAppendedTo(TMBByteWriter& data) const {
    TMBRef<TMDPlaylistFile> owner = playlistFile();
    // Without an owner there are no repeat counts to apply, so the model index is written as it
    // is.
    const uint32_t index = owner ? owner->filePlayitemIndex(playitemIndex()) : playitemIndex();
    if (index > 0xFFFF) return false;
    data.u8(0);
    data.u8(static_cast<uint8_t>(playmarkType()));
    data.u16be(static_cast<uint16_t>(index));
    data.u32be(playmarkTime45KHz());
    data.u16be(static_cast<uint16_t>(timelineStreamPid()));
    data.u32be(playmarkDuration45KHz());
    return true;
}
