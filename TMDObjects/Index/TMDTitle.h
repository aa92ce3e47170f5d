#pragma once
// One entry of the index file: first play, top menu or a numbered title, starting either an HDMV
// movie object or a BD-J object. An HDMV title read from a file holds its movie object index until
// the content links it to the movie object itself.
#include <cstdint>
#include <span>

#include "TMBByteWriter.h"
#include "TMBError.h"
#include "TMBFailure.h"
#include "TMDObject.h"

class TMDIndexFile;
class TMDMovieObject;

class TMDTitle : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDTitle, TMDObject)
public:
    static constexpr uint32_t firstPlayTitleNumber = 0xFFFF;
    static constexpr uint32_t topMenuTitleNumber = 0;
    static constexpr std::size_t entryLength = 12;

    TMB_PROPERTY_READONLY(uint32_t, titleNumber, TitleNumber)
    TMB_PROPERTY_READONLY(bool, isBdj, IsBdj)
    TMB_PROPERTY(bool, isInteractive, IsInteractive)
    TMB_PROPERTY(uint32_t, searchType, SearchType)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, indexFile)
    TMBRef<TMDIndexFile> indexFile() const;

    static TMBRef<TMDTitle> hdmvTitleWithMovieObjectIndex(uint32_t movieObjectIndex, bool isInteractive,
                                                          uint32_t searchType, const TMBTransactionObject* rootObject);
    static TMBRef<TMDTitle> bdjTitleWithBdjFileNumber(uint32_t bdjFileNumber, bool isInteractive, uint32_t searchType,
                                                      const TMBTransactionObject* rootObject);
    // An HDMV movie title without movie object, and a BD-J movie title of object 00000.
    static TMBRef<TMDTitle> hdmvTitleWithRootObject(const TMBTransactionObject* rootObject);
    static TMBRef<TMDTitle> bdjTitleWithRootObject(const TMBTransactionObject* rootObject);
    // Plain creation is refused: a title is always made as an HDMV or a BD-J title.
    template <class T>
    static TMBRef<T> createWithRootObject(const TMBTransactionObject*) {
        TMB_FAIL("TMDTitle", "initWithTransactionRootObject:", "Initializer cannot be used");
    }

    // Reads one 12-byte entry; null with an error naming the problem for an invalid entry.
    static TMBRef<TMDTitle> titleWithDataBytes(std::span<const uint8_t> bytes, uint32_t titleNumber,
                                               const TMBTransactionObject* rootObject, TMBErrorRef* error);
    // Appends the 12-byte entry; false (nothing written) when the movie object index or BD-J file
    // number cannot be coded.
    bool appendEntry(TMBByteWriter& data) const;

    // HDMV titles only ("Not a HDMV title" otherwise). movieObject raises "No movie object set for
    // title" while the title still holds an unlinked movie object index.
    TMB_DECLARE_PROPERTY(TMBValue, movieObject, TMBProperty::nonOwning)
    TMBRef<TMDMovieObject> movieObject() const;
    void setMovieObject(const TMBRef<TMDMovieObject>& movieObject);
    uint32_t movieObjectIndex() const;
    // BD-J titles only ("Not a BDJ title" otherwise).
    TMB_DECLARE_PROPERTY(uint32_t, bdjFileNumber)
    uint32_t bdjFileNumber() const;
    void setBdjFileNumber(uint32_t bdjFileNumber);

    // Kept up to date by the index file.
    void setTitleNumberFromIndexFile(uint32_t titleNumber) { setPrimitiveTitleNumber(titleNumber); }

private:
    static TMBRef<TMDTitle> titleWithPlaybackID(uint32_t playbackID, bool isBdj, bool isInteractive,
                                                uint32_t searchType, const TMBTransactionObject* rootObject);
    void requireKind(bool bdj, const char* operation) const;
    uint32_t storedPlaybackID() const { return primitiveUnsignedIntForKey("bdjFileNumber"); }
};
