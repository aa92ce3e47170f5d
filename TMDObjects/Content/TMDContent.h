#pragma once
// Root of one BDMV data set: loads index, movie objects, playlists and clip information from a
// source volume, feeds what it reads into the content digest, and names BDMV files by number.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMDObject.h"
#include "TMDIndexFile.h"
#include "TMDMovieObjectFile.h"
#include "TMDPlaylistFile.h"
#include "TMDClipInfoFile.h"

struct evp_md_ctx_st;
class TMBDataProducer;
class TMBProgress;
class TMBSourceFile;
class TMBSourceVolume;
class TMDIGStream;

class TMDContent : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDContent, TMDObject)
public:
    using Bytes = std::vector<uint8_t>;
    // Stream files count in the digest with their length and at most this many first bytes.
    static constexpr std::size_t partialDigestLength = 6144;
    static constexpr uint32_t maximumFileNumber = 99999;
    // Navigation files are read whole; anything longer is refused rather than loaded into memory.
    static constexpr uint64_t maximumWholeFileLength = 64 * 1024 * 1024;

    TMB_OBJECT_PROPERTY(TMDIndexFile, indexFile, IndexFile, TMBProperty::inverse("content"))
    TMB_OBJECT_PROPERTY(TMDMovieObjectFile, movieObjectFile, MovieObjectFile, TMBProperty::inverse("content"))
    // Playlist files under their file number, clip information files under their clip number.
    TMB_DICTIONARY_PROPERTY(TMDPlaylistFile, playlists, Playlists, TMBProperty::inverse("content"))
    TMB_DICTIONARY_PROPERTY(TMDClipInfoFile, clipInfos, ClipInfos, TMBProperty::inverse("content"))

    static TMBRef<TMDContent> contentWithRootObject(const TMBTransactionObject* rootObject);
    // Loads the BDMV data set of the volume, feeding every byte read into the caller's SHA-1 context
    // (progress may be null). Null with an error when a file is missing, misnamed or invalid, or when
    // the work was cancelled.
    static TMBRef<TMDContent> contentWithSourceVolume(TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext,
                                                      TMBProgress* progress, TMBErrorRef* error,
                                                      const TMBTransactionObject* rootObject);
    // Loads the data set as contentWithSourceVolume does but goes on past every file that is missing,
    // misnamed or invalid, and answers those problems, one line each naming the file (none for a
    // sound data set). The loaded objects are built in the root object's tree and dropped.
    static std::vector<std::string> contentProblemsWithSourceVolume(TMBSourceVolume& sourceVolume,
                                                                    const TMBTransactionObject* rootObject);
    // Feeds the same bytes in the same order as loading, without building objects.
    static bool getDigestWithSourceVolume(TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext, TMBErrorRef* error);

    // Reading whole files and the partial digest of stream files (shaContext and progress may be null).
    static std::optional<Bytes> allDataFromSourceFile(const std::string& fileName, const std::string& directoryPath,
                                                      TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext,
                                                      TMBProgress* progress, TMBErrorRef* error);
    static std::optional<Bytes> allDataFromSourceFile(TMBSourceFile& sourceFile, evp_md_ctx_st* shaContext,
                                                      TMBProgress* progress, TMBErrorRef* error);
    static bool getPartialDigestFromSourceFile(TMBSourceFile& sourceFile, evp_md_ctx_st* shaContext,
                                               TMBProgress* progress, TMBErrorRef* error);

    // File numbers: names of five decimal digits, a full stop and an extension.
    static std::string fileNameWithFileNumber(uint32_t fileNumber, const std::string& extension);
    static std::string fileNameWithFileNumberNumber(const TMBValue& fileNumber, const std::string& extension);
    // The number of a name such as "00001.mpls" (extension compared ignoring case by the caller), or
    // TMBNotFound32 when the name is not exactly five digits, a full stop and an extension.
    static uint32_t fileNumberFromFileName(const std::string& fileName, std::string* extension);
    static constexpr std::size_t fileNameDigits = 5;
    using FileNameBytes = std::array<uint8_t, fileNameDigits>;
    static bool get5FileNameBytes(std::span<uint8_t, fileNameDigits> bytes, uint32_t fileNumber);
    static uint32_t fileNumberFrom5FileNameBytes(std::span<const uint8_t, fileNameDigits> bytes);

    // The interactive graphics stream (PID 0x1400) of clip N decoded from its stream file in
    // BDMV/STREAM of the volume, or from the file's data producer, as a new stream in this content's
    // tree (call on the mutable twin inside a transaction; progress may be null). Null with an error
    // when the file is missing or unreadable, holds no complete valid menu, or the work was cancelled.
    TMBRef<TMDIGStream> igStreamForClipNumber(uint32_t clipNumber, TMBSourceVolume& sourceVolume, TMBProgress* progress,
                                              TMBErrorRef* error) const;
    TMBRef<TMDIGStream> igStreamForClipNumber(uint32_t clipNumber, TMBDataProducer& dataProducer, TMBProgress* progress,
                                              TMBErrorRef* error) const;

    // Points every HDMV title of the index file at the movie object whose index it holds; false with
    // an error when a title names a movie object the movie object file does not have.
    bool linkTitlesToMovieObjects(TMBErrorRef* error);
};
