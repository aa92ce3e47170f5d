/*
 * Models one title of the index and converts it to and from its fixed-length entry. A title is
 * either HDMV, naming a movie object, or BD-J, naming an object file by number, and the accessors
 * fail when used on the wrong kind. Both kinds share one stored number. An HDMV title holds either
 * a plain index there or, once linked, not-found together with a movie object, whose current index
 * is looked up when the entry is written.
 */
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
// This 16-bit mark exists only in the stored entry; in memory a missing movie object is
// TMBNotFound32.
constexpr uint16_t noMovieObject = 0xFFFF;
// Entry fields, as offsets into the entry: the object type byte starts it.
constexpr std::size_t playbackField = 4;
constexpr std::size_t playbackIdField = 6;
}

TMBRef<TMDIndexFile> TMDTitle::indexFile() const { return primitiveObjectForKey<TMDIndexFile>("indexFile"); }

TMBRef<TMDTitle> TMDTitle::titleWithPlaybackID(uint32_t playbackID, bool isBdj, bool isInteractive,
                                               uint32_t searchType, const TMBTransactionObject* rootObject) {
    TMBRef<TMDTitle> title = TMBTransactionObject::createWithRootObject<TMDTitle>(rootObject);
    title->setPrimitiveIsBdj(isBdj);
    title->setPrimitiveIsInteractive(isInteractive);
    title->setPrimitiveSearchType(searchType);
    // Despite the key, an HDMV title keeps its movie object index here too, and isBdj tells which
    // meaning applies.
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
    TMBByteReader entry(bytes.first<entryLength>());
    const uint8_t objectFlags = entry.u8();
    // The top two bits are the object type and the next two the search type: 0x50 gives type 1
    // (HDMV) and search type 1.
    const uint8_t objectType = objectFlags >> 6;
    const uint32_t searchType = (objectFlags >> 4) & 3;
    entry.seek(playbackField);
    const uint8_t playbackType = entry.u8() >> 6;
    entry.seek(playbackIdField);
    // Both kinds store their reference at this offset, so the bytes are only peeked at, and the
    // HDMV branch can still read its 16-bit index from the same place.
    const std::span<const uint8_t> playbackId = entry.peek(TMDContent::fileNameDigits);
    TMBRef<TMDTitle> title;
    if (objectType == objectTypeHdmv) {
        uint32_t movieObjectIndex = entry.u16();
        if (movieObjectIndex == noMovieObject) movieObjectIndex = TMBNotFound32;
        // Playback type 1 means interactive for HDMV, while BD-J uses 3; other values read as not
        // interactive.
        title = hdmvTitleWithMovieObjectIndex(movieObjectIndex, playbackType == 1, searchType, rootObject);
    } else if (objectType == objectTypeBdj) {
        const uint32_t bdjFileNumber = TMDContent::fileNumberFrom5FileNameBytes(playbackId.first<TMDContent::fileNameDigits>());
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

// Appends one entry, or returns false with the buffer untouched: every check that can fail comes
// before the first write to it.
bool TMDTitle::appendEntry(TMBByteWriter& data) const {
    const uint8_t searchBits = static_cast<uint8_t>((searchType() & 3) << 4);
    uint8_t objectType = objectTypeBdj;
    // These are the playback types in the top two bits: 0xC0 is type 3 and 0x80 type 2, replaced
    // by 1 and 0 for HDMV below.
    uint8_t playbackBits = isInteractive() ? 0xC0 : 0x80;
    TMBByteWriter playbackId;
    if (isBdj()) {
        TMDContent::FileNameBytes name{};
        if (!TMDContent::get5FileNameBytes(name, storedPlaybackID())) return false;
        playbackId.append(name);
    } else {
        // An HDMV title read on its own still holds the index it was read with; a linked one takes
        // the current index of its movie object, which may have moved.
        uint32_t movieObjectIndex = storedPlaybackID();
        if (movieObjectIndex == TMBNotFound32) {
            TMBRef<TMDMovieObject> linked = primitiveObjectForKey<TMDMovieObject>("movieObject");
            movieObjectIndex = linked ? linked->movieObjectIndex() : noMovieObject;
            // An index of 0xFFFF or more either does not fit 16 bits or would read back as no
            // movie object. An unlinked title writes that mark on purpose.
            if (linked && movieObjectIndex >= noMovieObject) return false;
        } else if (movieObjectIndex >= noMovieObject) {
            return false;
        }
        objectType = objectTypeHdmv;
        playbackBits = isInteractive() ? 0x40 : 0x00;
        playbackId.u16(static_cast<uint16_t>(movieObjectIndex));
    }
    const std::size_t start = data.size();
    data.u8(static_cast<uint8_t>(objectType << 6) | searchBits);
    // The buffer already holds earlier data, so offsets count from the start of this entry. Fields
    // must be written in ascending order, or the unsigned difference would wrap. Here it is 4 - 1
    // = 3 zeros.
    data.zeros(start + playbackField - data.size());
    data.u8(playbackBits);
    data.zeros(start + playbackIdField - data.size());
    data.append(playbackId.bytes());
    // The reference takes two bytes for HDMV and five for BD-J, so the padding evens out the entry
    // length.
    data.zeros(start + entryLength - data.size());
    return true;
}

// Guards the shared stored number, so that a file number is never taken for a movie object index
// or the reverse.
void TMDTitle::requireKind(bool bdj, const char* operation) const {
    if (isBdj() != bdj) TMB_FAIL("TMDTitle", operation, bdj ? "Not a BDJ title" : "Not a HDMV title");
}

TMBRef<TMDMovieObject> TMDTitle::movieObject() const {
    requireKind(false, "movieObject");
    // A plain index still stored means the title was never linked to an object, so there is none
    // to return.
    if (storedPlaybackID() != TMBNotFound32) TMB_FAIL("TMDTitle", "movieObject", "No movie object set for title");
    return primitiveObjectForKey<TMDMovieObject>("movieObject");
}

void TMDTitle::setMovieObject(const TMBRef<TMDMovieObject>& movieObject) {
    requireKind(false, "setMovieObject:");
    setPrimitiveValue(TMBValue(movieObject), "movieObject");
    // Clearing the number makes appendEntry ask the linked object for its index. With a null movie
    // object the entry is written as having none.
    setPrimitiveUnsignedInt(TMBNotFound32, "bdjFileNumber");
}

uint32_t TMDTitle::movieObjectIndex() const {
    requireKind(false, "movieObjectIndex");
    // For a title linked by setMovieObject this is not-found; the current index must then be asked
    // of the movie object.
    return storedPlaybackID();
}

uint32_t TMDTitle::bdjFileNumber() const {
    requireKind(true, "bdjFileNumber");
    return storedPlaybackID();
}

void TMDTitle::setBdjFileNumber(uint32_t bdjFileNumber) {
    requireKind(true, "setBdjFileNumber:");
    // No range is checked here; a number that cannot be written as a five-digit file name makes
    // appendEntry return false.
    setPrimitiveUnsignedInt(bdjFileNumber, "bdjFileNumber");
}
