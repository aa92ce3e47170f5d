#include "TMDTitle.h"

#include <algorithm>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDTitle)

namespace {
constexpr uint8_t objectTypeHdmv = 1;
constexpr uint8_t objectTypeBdj = 2;
constexpr uint16_t noMovieObject = 0xFFFF;
}

TMBRef<TMDIndexFile> TMDTitle::indexFile() const { return primitiveObjectForKey<TMDIndexFile>("indexFile"); }

TMBRef<TMDTitle> TMDTitle::titleWithPlaybackID(uint32_t playbackID, bool isBdj, bool isInteractive,
                                               uint32_t searchType, const TMBTransactionObject* rootObject) {
    TMBRef<TMDTitle> title = TMBTransactionObject::createWithRootObject<TMDTitle>(rootObject);
    title->setPrimitiveIsBdj(isBdj);
    title->setPrimitiveIsInteractive(isInteractive);
    title->setPrimitiveSearchType(searchType);
    title->setPrimitiveUnsignedInt(playbackID, "bdjFileNumber");
    return title;
}

TMBRef<TMDTitle> TMDTitle::hdmvTitleWithMovieObjectIndex(uint32_t movieObjectIndex, bool isInteractive,
                                                         uint32_t searchType, const TMBTransactionObject* rootObject) {
    return titleWithPlaybackID(movieObjectIndex, false, isInteractive, searchType, rootObject);
}

TMBRef<TMDTitle> TMDTitle::bdjTitleWithBdjFileNumber(uint32_t bdjFileNumber, bool isInteractive, uint32_t searchType,
                                                     const TMBTransactionObject* rootObject) {
    return titleWithPlaybackID(bdjFileNumber, true, isInteractive, searchType, rootObject);
}

TMBRef<TMDTitle> TMDTitle::hdmvTitleWithRootObject(const TMBTransactionObject* rootObject) {
    return hdmvTitleWithMovieObjectIndex(TMBNotFound32, false, 0, rootObject);
}

TMBRef<TMDTitle> TMDTitle::bdjTitleWithRootObject(const TMBTransactionObject* rootObject) {
    return bdjTitleWithBdjFileNumber(0, false, 0, rootObject);
}

TMBRef<TMDTitle> TMDTitle::titleWithDataBytes(std::span<const uint8_t> bytes, uint32_t titleNumber,
                                              const TMBTransactionObject* rootObject, TMBErrorRef* error) {
    if (bytes.size() < entryLength) {
        TMBShared::returnError(error, "a title entry is cut short");
        return nullptr;
    }
    const uint8_t objectType = bytes[0] >> 6;
    const uint32_t searchType = (bytes[0] >> 4) & 3;
    const uint8_t playbackType = bytes[4] >> 6;
    TMBRef<TMDTitle> title;
    if (objectType == objectTypeHdmv) {
        uint32_t movieObjectIndex = (uint32_t(bytes[6]) << 8) | bytes[7];
        if (movieObjectIndex == noMovieObject) movieObjectIndex = TMBNotFound32;
        title = hdmvTitleWithMovieObjectIndex(movieObjectIndex, playbackType == 1, searchType, rootObject);
    } else if (objectType == objectTypeBdj) {
        const uint32_t bdjFileNumber = TMDContent::fileNumberFrom5FileNameBytes(&bytes[6]);
        if (bdjFileNumber == TMBNotFound32) {
            TMBShared::returnError(error, "a BD-J title names an object file that is not five digits");
            return nullptr;
        }
        title = bdjTitleWithBdjFileNumber(bdjFileNumber, playbackType == 3, searchType, rootObject);
    } else {
        TMBShared::returnError(error, TMBFormat("a title entry has the invalid object type %u", objectType));
        return nullptr;
    }
    title->setPrimitiveTitleNumber(titleNumber);
    return title;
}

bool TMDTitle::encodeIntoDataBytes(uint8_t* bytes) const {
    std::fill(bytes, bytes + entryLength, uint8_t(0));
    const uint8_t searchBits = static_cast<uint8_t>((searchType() & 3) << 4);
    if (isBdj()) {
        if (!TMDContent::get5FileNameBytes(&bytes[6], storedPlaybackID())) return false;
        bytes[0] = static_cast<uint8_t>(objectTypeBdj << 6) | searchBits;
        bytes[4] = isInteractive() ? 0xC0 : 0x80;
        return true;
    }
    // An HDMV title read on its own still holds the index it was read with; a linked one takes the
    // current index of its movie object, which may have moved.
    uint32_t movieObjectIndex = storedPlaybackID();
    if (movieObjectIndex == TMBNotFound32) {
        TMBRef<TMDMovieObject> linked = primitiveObjectForKey<TMDMovieObject>("movieObject");
        movieObjectIndex = linked ? linked->movieObjectIndex() : noMovieObject;
        if (linked && movieObjectIndex >= noMovieObject) return false;
    } else if (movieObjectIndex >= noMovieObject) {
        return false;
    }
    bytes[0] = static_cast<uint8_t>(objectTypeHdmv << 6) | searchBits;
    bytes[4] = isInteractive() ? 0x40 : 0x00;
    bytes[6] = static_cast<uint8_t>(movieObjectIndex >> 8);
    bytes[7] = static_cast<uint8_t>(movieObjectIndex);
    return true;
}

void TMDTitle::requireKind(bool bdj, const char* operation) const {
    if (isBdj() != bdj) TMB_FAIL("TMDTitle", operation, bdj ? "Not a BDJ title" : "Not a HDMV title");
}

TMBRef<TMDMovieObject> TMDTitle::movieObject() const {
    requireKind(false, "movieObject");
    if (storedPlaybackID() != TMBNotFound32) TMB_FAIL("TMDTitle", "movieObject", "No movie object set for title");
    return primitiveObjectForKey<TMDMovieObject>("movieObject");
}

void TMDTitle::setMovieObject(const TMBRef<TMDMovieObject>& movieObject) {
    requireKind(false, "setMovieObject:");
    setPrimitiveValue(TMBValue(movieObject), "movieObject");
    setPrimitiveUnsignedInt(TMBNotFound32, "bdjFileNumber");
}

uint32_t TMDTitle::movieObjectIndex() const {
    requireKind(false, "movieObjectIndex");
    return storedPlaybackID();
}

uint32_t TMDTitle::bdjFileNumber() const {
    requireKind(true, "bdjFileNumber");
    return storedPlaybackID();
}

void TMDTitle::setBdjFileNumber(uint32_t bdjFileNumber) {
    requireKind(true, "setBdjFileNumber:");
    setPrimitiveUnsignedInt(bdjFileNumber, "bdjFileNumber");
}
