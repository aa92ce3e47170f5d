/*
 * Reads and writes one sub play item as a length-prefixed record. The first clip is split over the
 * record, with its name at the start and its stcID after the flags; further clips follow as
 * records of their own when a flag bit says so. Writing goes through the owning sub-path to the
 * playlist, whose repeat counts shift the sync play item index.
 */
#include "TMDSubPlayitem.h"

#include "TMDPlaylistFile.h"
#include "TMDSubpath.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDSubPlayitem)

namespace {
constexpr uint8_t multiClipBit = 0x01;
}

TMBRef<TMDSubpath> TMDSubPlayitem::subpath() const {
    return primitiveObjectForKey<TMDSubpath>("subpath");
}

TMBRef<TMDSubPlayitem> TMDSubPlayitem::subPlayitemWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDSubPlayitem>(rootObject);
}

TMBRef<TMDSubPlayitem> TMDSubPlayitem::subPlayitemWithData(TMBByteReader& data, const TMBTransactionObject* rootObject) {
    const uint16_t length = data.u16be();
    TMBByteReader record = data.subReader(length);
    if (!data.ok() || length == 0) return nullptr;
    uint32_t clipNumber = 0;
    if (!TMDPlayitemClip::readClipName(record, &clipNumber)) return nullptr;
    record.skip(3);
    const uint8_t flags = record.u8();
    const uint8_t stcID = record.u8();
    TMBRef<TMDSubPlayitem> item = subPlayitemWithRootObject(rootObject);
    // Bits 1 to 4 hold the connection condition and bit 0 the multi-clip flag: 0x0B means
    // condition 5 with a clip count following.
    item->setPrimitiveConnectionCondition((flags >> 1) & 0x0F);
    item->setPrimitiveInTime45KHz(record.u32be());
    item->setPrimitiveOutTime45KHz(record.u32be());
    item->setPrimitiveSyncPlayitemIndex(record.u16be());
    item->setPrimitiveSyncPlayitemTime45KHz(record.u32be());
    std::vector<TMBRef<TMDPlayitemClip>> clips{TMDPlayitemClip::playitemClipWithClipNumber(clipNumber, stcID, rootObject)};
    if (flags & multiClipBit) {
        const uint8_t clipCount = record.u8();
        record.skip(1);
        // clipCount includes the first clip, whose name is already read, so the loop starts at 1:
        // a count of 3 reads two records.
        for (uint8_t i = 1; i < clipCount; ++i) {
            TMBRef<TMDPlayitemClip> clip = TMDPlayitemClip::playitemClipWithData(record, rootObject);
            if (!clip) return nullptr;
            clips.push_back(clip);
        }
    }
    if (!record.ok()) return nullptr;
    item->setClips(clips);
    return item;
}

bool TMDSubPlayitem::asDataAppendedTo(TMBByteWriter& data) const {
    const std::size_t clipCount = countOfClips();
    // The count has to fit one byte, and the record has no form without a first clip.
    if (clipCount == 0 || clipCount > 0xFF) return false;
    TMBRef<TMDSubpath> owner = subpath();
    TMBRef<TMDPlaylistFile> playlist = owner ? owner->playlistFile() : nullptr;
    const uint32_t syncIndex = playlist ? playlist->filePlayitemIndex(syncPlayitemIndex()) : syncPlayitemIndex();
    if (syncIndex > 0xFFFF) return false;
    const std::size_t start = data.size();
    // Holds the place of the length, which is patched at the end because the size of the clips
    // isn't known yet.
    data.u16be(0);
    TMBRef<TMDPlayitemClip> first = objectInClipsAtIndex(0);
    if (!TMDPlayitemClip::appendClipName(data, first->clipNumber())) return false;
    data.zeros(3);
    data.u8(static_cast<uint8_t>((connectionCondition() & 0x0F) << 1 | (clipCount > 1 ? multiClipBit : 0)));
    data.u8(static_cast<uint8_t>(first->stcID()));
    data.u32be(inTime45KHz());
    data.u32be(outTime45KHz());
    data.u16be(static_cast<uint16_t>(syncIndex));
    data.u32be(syncPlayitemTime45KHz());
    if (clipCount > 1) {
        data.u8(static_cast<uint8_t>(clipCount));
        data.u8(0);
        for (std::size_t i = 1; i < clipCount; ++i)
            if (!objectInClipsAtIndex(i)->asDataAppendedTo(data)) return false;
    }
    // The length leaves out its own two bytes: a record from byte 100 up to 140 stores 38.
    const std::size_t length = data.size() - start - 2;
    if (length > 0xFFFF) return false;
    data.patchU16be(start, static_cast<uint16_t>(length));
    return true;
}
