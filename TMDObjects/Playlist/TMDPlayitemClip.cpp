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
    auto name = data.bytes(5);
    auto codec = data.bytes(4);
    if (!data.ok() || std::memcmp(codec.data(), "M2TS", 4) != 0) return false;
    *clipNumber = TMDContent::fileNumberFrom5FileNameBytes(name.data());
    return *clipNumber != TMBNotFound32;
}

bool TMDPlayitemClip::appendClipName(TMBByteWriter& data, uint32_t clipNumber) {
    uint8_t name[5];
    if (!TMDContent::get5FileNameBytes(name, clipNumber)) return false;
    data.append(std::span<const uint8_t>(name, 5));
    data.append("M2TS");
    return true;
}

TMBRef<TMDPlayitemClip> TMDPlayitemClip::playitemClipWithData(TMBByteReader& data,
                                                              const TMBTransactionObject* rootObject) {
    uint32_t clipNumber = 0;
    if (!readClipName(data, &clipNumber)) return nullptr;
    const uint8_t stcID = data.u8();
    if (!data.ok()) return nullptr;
    return playitemClipWithClipNumber(clipNumber, stcID, rootObject);
}

bool TMDPlayitemClip::asDataAppendedTo(TMBByteWriter& data) const {
    if (!appendClipName(data, clipNumber())) return false;
    data.u8(static_cast<uint8_t>(stcID()));
    return true;
}
