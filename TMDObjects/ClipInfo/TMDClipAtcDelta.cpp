/*
 * Converts one 14-byte ATC delta record to and from an object: a 4-byte big-endian delta, five
 * file name digits, then five bytes that are written as M2TS and a zero but not examined when
 * read. A short record, or digits that give no number, yields null.
 */
#include "TMDClipAtcDelta.h"

#include "TMDContent.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipAtcDelta)

TMBRef<TMDClipAtcDelta> TMDClipAtcDelta::clipAtcDeltaWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDClipAtcDelta>(rootObject);
}

TMBRef<TMDClipAtcDelta> TMDClipAtcDelta::clipAtcDeltaWithData(TMBByteReader& data, const TMBTransactionObject* rootObject) {
    TMBByteReader record = data.subReader(recordLength);
    const uint32_t delta = record.u32be();
    auto name = record.bytes(TMDContent::fileNameDigits);
    if (!data.ok() || !record.ok()) return nullptr;
    const uint32_t clipNumber = TMDContent::fileNumberFrom5FileNameBytes(name.first<TMDContent::fileNameDigits>());
    if (clipNumber == TMBNotFound32) return nullptr;
    TMBRef<TMDClipAtcDelta> entry = clipAtcDeltaWithRootObject(rootObject);
    entry->setPrimitiveAtcDelta27MHz(delta);
    entry->setPrimitiveFollowingClipNumber(clipNumber);
    return entry;
}

bool TMDClipAtcDelta::asDataAppendedTo(TMBByteWriter& data) const {
    TMDContent::FileNameBytes name{};
    // The number is converted before the first write, so a refused number leaves the writer
    // untouched.
    if (!TMDContent::get5FileNameBytes(name, followingClipNumber())) return false;
    data.u32be(atcDelta27MHz());
    data.append(name);
    data.append("M2TS");
    data.u8(0);
    return true;
}
