/*
 * Reads and writes a sub-path: a 32-bit length, six header bytes and the sub play items one after
 * another. The items parse themselves from the sub-path's record and append themselves to the same
 * writer, so one bad item fails the whole sub-path.
 */
#include "TMDSubpath.h"

#include "TMDPlaylistFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDSubpath)

TMBRef<TMDPlaylistFile> TMDSubpath::playlistFile() const {
    return primitiveObjectForKey<TMDPlaylistFile>("playlistFile");
}

TMBRef<TMDSubpath> TMDSubpath::subpathWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDSubpath>(rootObject);
}

TMBRef<TMDSubpath> TMDSubpath::subpathWithData(TMBByteReader& data, const TMBTransactionObject* rootObject) {
    const uint32_t length = data.u32be();
    // The sub-reader keeps the items inside this sub-path's stated length, whatever their own
    // lengths claim.
    TMBByteReader record = data.subReader(length);
    if (!data.ok()) return nullptr;
    record.skip(1);
    const uint8_t type = record.u8();
    record.skip(1);
    const bool isRepeat = (record.u8() & 0x01) != 0;
    record.skip(1);
    const uint8_t count = record.u8();
    // An empty sub-path is rejected here, and asDataAppendedTo refuses to write one.
    if (!record.ok() || count == 0) return nullptr;
    TMBRef<TMDSubpath> subpath = subpathWithRootObject(rootObject);
    subpath->setPrimitiveSubpathType(type);
    subpath->setPrimitiveIsRepeat(isRepeat);
    std::vector<TMBRef<TMDSubPlayitem>> items;
    for (uint8_t i = 0; i < count; ++i) {
        TMBRef<TMDSubPlayitem> item = TMDSubPlayitem::subPlayitemWithData(record, rootObject);
        if (!item) return nullptr;
        items.push_back(item);
    }
    subpath->setSubPlayitems(items);
    return subpath;
}

bool TMDSubpath::asDataAppendedTo(TMBByteWriter& data) const {
    const std::size_t count = countOfSubPlayitems();
    if (count == 0 || count > 0xFF) return false;
    const std::size_t start = data.size();
    data.u32be(0);
    data.u8(0);
    data.u8(static_cast<uint8_t>(subpathType()));
    data.u8(0);
    data.u8(isRepeat() ? 0x01 : 0);
    data.u8(0);
    data.u8(static_cast<uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        if (!objectInSubPlayitemsAtIndex(i)->asDataAppendedTo(data)) return false;
    // Six header bytes and 30 bytes of items store 36; the length field's own four bytes aren't
    // counted.
    data.patchU32be(start, static_cast<uint32_t>(data.size() - start - 4));
    return true;
}
