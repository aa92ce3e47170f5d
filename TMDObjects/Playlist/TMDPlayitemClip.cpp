/*
 * Converts clip references between objects and their playlist records. The name helpers are static
 * and handle only the digits and codec, so they also serve records that place other data after the
 * name. The record methods add the STC id as one byte.
 */
#include "TMDPlayitemClip.h"

#include <cstring>

#include "TMDContent.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitemClip)

TMBRef<TMDPlayitemClip> TMDPlayitemClip::playitemClipWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitemClip>(rootObject);
}

TMBRef<TMDPlayitemClip> TMDPlayitemClip::playitemClipWithClipNumber(uint32_t clipNumber, uint32_t stcID,
                                                                    const TMBTransactionObject* rootObject) {
    TMBRef<TMDPlayitemClip> clip = playitemClipWithRootObject(rootObject);
    clip->setPrimitiveClipNumber(clipNumber);
    clip->setPrimitiveStcID(stcID);
    return clip;
}

bool TMDPlayitemClip::readClipName(TMBByteReader& data, uint32_t* clipNumber) {
    auto name = data.bytes(TMDContent::fileNameDigits);
    const std::string codec = data.string(4);
    // This check must come before the conversion below, since first<> requires that all five name
    // bytes are present.
    if (!data.ok() || codec != "M2TS") return false;
    *clipNumber = TMDContent::fileNumberFrom5FileNameBytes(name.first<TMDContent::fileNameDigits>());
    return *clipNumber != TMBNotFound32;
}

bool TMDPlayitemClip::appendClipName(TMBByteWriter& data, uint32_t clipNumber) {
    TMDContent::FileNameBytes name{};
    // The digits are formed before anything is appended, so a clip number that is refused leaves
    // the writer unchanged.
    if (!TMDContent::get5FileNameBytes(name, clipNumber)) return false;
    data.append(name);
    data.append("M2TS");
    return true;
}

TMBRef<TMDPlayitemClip> TMDPlayitemClip::playitemClipWithData(TMBByteReader& data,
                                                              const TMBTransactionObject* rootObject) {
    uint32_t clipNumber = 0;
    if (!readClipName(data, &clipNumber)) return nullptr;
    // A record cut off after the codec fails here, before an object is created.
    const uint8_t stcID = data.u8();
    if (!data.ok()) return nullptr;
    return playitemClipWithClipNumber(clipNumber, stcID, rootObject);
}

bool TMDPlayitemClip::asDataAppendedTo(TMBByteWriter& data) const {
    if (!appendClipName(data, clipNumber())) return false;
    data.u8(static_cast<uint8_t>(stcID()));
    return true;
}
