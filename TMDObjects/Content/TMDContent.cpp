/*
 * Loads a disc's navigation files into a tree of objects and computes the digest over the same
 * bytes. TMDContentReader walks the volume and fixes the order; the loader here overrides its
 * hooks, parses the bytes of each file and stores the result in the content. Index and movie
 * objects are linked once both are present. Whole files and stream heads are read by static
 * methods that the reader calls back, and these feed the digest and move the progress. The file
 * number methods convert between numbers and five-digit names.
 */
#include "TMDContent.h"

#include <cstdio>
#include <filesystem>
#include <openssl/evp.h>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBProgress.h"
#include "TMBShared.h"
#include "TMBSourceNameComparison.h"
#include "TMBSourceVolume.h"
#include "TMDClipInfoFile.h"
#include "TMDContentReader.h"
#include "TMDIGStreamReader.h"
#include "TMDObjectsStrings.h"
#include "TMDPlaylistFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDContent)

namespace {
// A message standing as the reason inside another sentence: without its final full stop.
std::string asReason(const std::string& text) {
    // Drops one full stop at most; empty text passes through, since back() needs a character.
    return !text.empty() && text.back() == '.' ? text.substr(0, text.size() - 1) : text;
}

void feedDigest(evp_md_ctx_st* shaContext, const void* bytes, std::size_t length) {
    // A null context means that no digest is wanted, so callers need no check of their own.
    if (shaContext && length > 0) EVP_DigestUpdate(shaContext, bytes, length);
}

std::string pathOfFile(TMBSourceFile& file) {
    // A file without a parent directory is shown by its bare name.
    TMBRef<TMBSourceDirectory> parent = file.parentDirectory();
    return TMDContentReader::displayPath(parent ? parent->directoryPath() : "", file.nodeName());
}

// Adds the bytes to the progress value; false with the cancel error when the work should stop.
bool advanceProgress(TMBProgress* progress, uint64_t byteLength, TMBErrorRef* error) {
    if (!progress) return true;
    // The progress moves before the cancel test, so the bytes of a cancelled step are already
    // counted.
    progress->setProgressCurrent(progress->progressCurrent() + static_cast<double>(byteLength));
    if (progress->progressShouldCancel() || progress->progressIsCancelled()) return TMBShared::returnCancel(error);
    return true;
}

// Builds the objects of the content from the bytes the reader hands over.
class TMDContentLoader : public TMDContentReader {
public:
    // Holds the content by reference, so the content must outlive the loader; both callers keep it
    // in a local variable declared before the loader.
    TMDContentLoader(TMDContent& content, TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext, TMBProgress* progress)
        : TMDContentReader(sourceVolume, shaContext, progress), content_(content) {}

protected:
    bool readIndexFile(std::span<const uint8_t> data, TMBErrorRef* error) override {
        // The parser's error is caught apart from the caller's, so that invalidFile can add the
        // path before passing it on.
        TMBErrorRef problem;
        TMBRef<TMDIndexFile> indexFile = TMDIndexFile::indexFileWithData(data, &content_, &problem);
        if (!indexFile) return invalidFile(displayPath(bdmvPath, indexFileName), problem, error);
        // Set only after a successful parse. When problems are collected, a bad index therefore
        // leaves the property as it was, and linkTitlesToMovieObjects finds no index to work on.
        content_.setPrimitiveIndexFile(indexFile);
        return true;
    }
    bool readMovieObjectFile(std::span<const uint8_t> data, TMBErrorRef* error) override {
        TMBErrorRef problem;
        TMBRef<TMDMovieObjectFile> movieObjectFile = TMDMovieObjectFile::movieObjectFileWithData(data, &content_, &problem);
        if (!movieObjectFile) return invalidFile(displayPath(bdmvPath, movieObjectFileName), problem, error);
        content_.setPrimitiveMovieObjectFile(movieObjectFile);
        // Linking can happen here because readSequence hands over the index before the movie
        // objects. With the order reversed, it would find no index and return without linking a
        // title.
        return content_.linkTitlesToMovieObjects(error);
    }
    bool readPlaylistFile(uint32_t fileNumber, const std::string& path, std::span<const uint8_t> data,
                          TMBErrorRef* error) override {
        TMBErrorRef problem;
        TMBRef<TMDPlaylistFile> playlist = TMDPlaylistFile::playlistFileWithFileNumber(fileNumber, data, &content_, &problem);
        if (!playlist) return invalidFile(path, problem, error);
        // The reader hands over each playlist number once, having rejected duplicates, so no
        // earlier playlist is replaced during a load.
        content_.mutablePlaylists()->setObject(TMBValue(playlist), TMBValue(fileNumber));
        return true;
    }
    bool readClipInfoFile(uint32_t clipNumber, const std::string& path, std::span<const uint8_t> data,
                          TMBErrorRef* error) override {
        TMBErrorRef problem;
        TMBRef<TMDClipInfoFile> clipInfo = TMDClipInfoFile::clipInfoFileWithFileNumber(clipNumber, data, &content_, &problem);
        if (!clipInfo) return invalidFile(path, problem, error);
        // Keyed by clip number, on which the reader has applied the same test for duplicates.
        content_.mutableClipInfos()->setObject(TMBValue(clipInfo), TMBValue(clipNumber));
        return true;
    }

private:
    // The reader's reason, with the file's path unless the reason already names the file.
    static bool invalidFile(const std::string& path, const TMBErrorRef& problem, TMBErrorRef* error) {
        const std::string reason = problem ? problem->localizedDescription() : std::string();
        const std::string name = std::filesystem::path(path).filename().string();
        // A reason that already contains, say, "00001.mpls" goes out unchanged; otherwise the
        // message would name the file twice.
        if (!reason.empty() && reason.find(name) != std::string::npos) return TMBShared::returnError(error, reason);
        return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::invalidFile, path,
                                                                               reason.empty() ? "unknown layout"
                                                                                              : asReason(reason)));
    }

    TMDContent& content_;
};
}

TMBRef<TMDContent> TMDContent::contentWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDContent>(rootObject);
}

TMBRef<TMDContent> TMDContent::contentWithSourceVolume(TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext,
                                                       TMBProgress* progress, TMBErrorRef* error,
                                                       const TMBTransactionObject* rootObject) {
    // Sets a general error first, for failures that bring no message of their own. It is not
    // cleared on success here, so callers must judge by the returned reference and not by the
    // error.
    if (error) *error = TMBShared::appError(TMDObjectsStrings::text(TMDObjectsMessage::contentUnreadable));
    TMBRef<TMDContent> content = contentWithRootObject(rootObject);
    TMDContentLoader loader(*content, sourceVolume, shaContext, progress);
    // On failure the partly filled content is not handed out, and the digest context may already
    // have taken in the files read before the failure.
    if (!loader.read(error)) return nullptr;
    return content;
}

std::vector<std::string> TMDContent::contentProblemsWithSourceVolume(TMBSourceVolume& sourceVolume,
                                                                   const TMBTransactionObject* rootObject) {
    TMBRef<TMDContent> content = contentWithRootObject(rootObject);
    // Without a digest context or progress, the walk only reads and parses, and has no progress
    // object through which it could be cancelled.
    TMDContentLoader loader(*content, sourceVolume, nullptr, nullptr);
    std::vector<std::string> problems;
    TMBErrorRef problem;
    // The result is ignored because the list is the answer. The error must still be passed:
    // goesOnAfterProblem takes its text from there and stops the walk when the pointer is null.
    loader.readCollectingProblems(problems, &problem);
    return problems;
}

bool TMDContent::getDigestWithSourceVolume(TMBSourceVolume& sourceVolume, evp_md_ctx_st* shaContext, TMBErrorRef* error) {
    if (error) *error = TMBShared::appError(TMDObjectsStrings::text(TMDObjectsMessage::contentDigestFailed));
    // Uses the plain reader, not the loader, so nothing is parsed into this content. Both share
    // readSequence, which keeps the order of the digested bytes the same; a change to that order
    // changes the digest for both.
    TMDContentReader reader(sourceVolume, shaContext, nullptr);
    return reader.read(error);
}

bool TMDContent::linkTitlesToMovieObjects(TMBErrorRef* error) {
    TMBRef<TMDIndexFile> index = indexFile();
    TMBRef<TMDMovieObjectFile> movieObjects = movieObjectFile();
    // Having only one of the two files is no error. This happens when problems are collected and
    // the index could not be read.
    if (!index || !movieObjects) return true;
    // First play and top menu are held apart from the numbered titles, so they are added by hand
    // to get the same check. Either may be null, which the loop skips.
    std::vector<TMBRef<TMDTitle>> titles = {index->firstPlayTitle(), index->topMenuTitle()};
    for (std::size_t i = 0, count = index->countOfTitles(); i < count; ++i) titles.push_back(index->objectInTitlesAtIndex(i));
    const std::size_t movieObjectCount = movieObjects->countOfMovieObjects();
    for (const TMBRef<TMDTitle>& title : titles) {
        // BD-J titles and titles without a movie object index keep whatever link they have.
        if (!title || title->isBdj() || title->movieObjectIndex() == TMBNotFound32) continue;
        const uint32_t movieObjectIndex = title->movieObjectIndex();
        // Indexes count from zero: with 3 movie objects, 2 is the last valid index and 3 is
        // refused. Titles earlier in the list stay linked when a later one fails.
        if (movieObjectIndex >= movieObjectCount) {
            const std::string name = title->titleNumber() == TMDTitle::firstPlayTitleNumber ? std::string("first play")
                                     : title->titleNumber() == TMDTitle::topMenuTitleNumber ? std::string("top menu")
                                                                                            : TMBFormat("title %u", title->titleNumber());
            return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::indexNamesMissingMovieObject, name, movieObjectIndex, movieObjectCount));
        }
        title->setMovieObject(movieObjects->objectInMovieObjectsAtIndex(movieObjectIndex));
    }
    return true;
}

std::optional<TMDContent::Bytes> TMDContent::allDataFromSourceFile(const std::string& fileName,
                                                                   const std::string& directoryPath,
                                                                   TMBSourceVolume& sourceVolume,
                                                                   evp_md_ctx_st* shaContext, TMBProgress* progress,
                                                                   TMBErrorRef* error) {
    TMBRef<TMBSourceNode> node = sourceVolume.nodeForPath(directoryPath, fileName);
    // A missing node and a node that is not a file, such as a folder, end in the same error.
    TMBSourceFile* file = node ? node->asFile() : nullptr;
    if (!file) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileMissing, TMDContentReader::displayPath(directoryPath, fileName)));
        return std::nullopt;
    }
    return allDataFromSourceFile(*file, shaContext, progress, error);
}

std::optional<TMDContent::Bytes> TMDContent::allDataFromSourceFile(TMBSourceFile& sourceFile, evp_md_ctx_st* shaContext,
                                                                   TMBProgress* progress, TMBErrorRef* error) {
    const std::string path = pathOfFile(sourceFile);
    if (progress) progress->setActionName(TMDObjectsStrings::table().format(TMDObjectsMessage::readingFile, sourceFile.nodeName()));
    // Tested before the read, so that an oversized file is never loaded. A file of exactly the
    // maximum length is still accepted.
    if (sourceFile.byteLength() > maximumWholeFileLength) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::navigationFileTooLong, path, sourceFile.byteLength()));
        return std::nullopt;
    }
    std::optional<Bytes> data = TMBSourceVolume::allDataFromSourceFile(&sourceFile);
    if (!data) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileUnreadable, path));
        return std::nullopt;
    }
    // A cancelled read returns before the digest is fed, so this file's bytes stay out of it.
    if (!advanceProgress(progress, sourceFile.byteLength(), error)) return std::nullopt;
    feedDigest(shaContext, data->data(), data->size());
    return data;
}

bool TMDContent::getPartialDigestFromSourceFile(TMBSourceFile& sourceFile, evp_md_ctx_st* shaContext,
                                                TMBProgress* progress, TMBErrorRef* error) {
    if (progress) progress->setActionName(TMDObjectsStrings::table().format(TMDObjectsMessage::readingFile, sourceFile.nodeName()));
    const uint64_t byteLength = sourceFile.byteLength();
    uint8_t lengthBytes[8];
    // Least significant byte first, whatever the machine's byte order: a length of 0x1234 gives 34
    // 12 followed by six zero bytes.
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<uint8_t>(byteLength >> (8 * i));
    // The length goes in before the head, so two streams with equal first bytes but different
    // lengths give different digests. It is fed before the read, so after a failure the context
    // already holds it and the digest must be started again.
    feedDigest(shaContext, lengthBytes, sizeof lengthBytes);

    // A stream of 10000 bytes gives a head of 6144, one of 100 bytes a head of 100. An empty file
    // contributes its length alone and needs no producer.
    Bytes head(byteLength < partialDigestLength ? byteLength : partialDigestLength);
    if (!head.empty()) {
        TMBRef<TMBDataProducer> producer = sourceFile.dataProducer();
        const bool produced = producer && producer->produceDataInBuffer(head.data(), head.size(), 0);
        // Released on success and on failure alike, before the result is tested, so that the error
        // return cannot skip it.
        if (producer) producer->releaseDataProducer();
        if (!produced) return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileUnreadable, pathOfFile(sourceFile)));
    }
    // Counts the full length of the stream although only its head was read, so a progress total
    // must include whole stream files.
    if (!advanceProgress(progress, byteLength, error)) return false;
    feedDigest(shaContext, head.data(), head.size());
    return true;
}

std::string TMDContent::fileNameWithFileNumber(uint32_t fileNumber, const std::string& extension) {
    // A number above 99999 would need a sixth digit, which fileNumberFromFileName does not accept.
    // File number 7 with "mpls" gives "00007.mpls".
    if (fileNumber > maximumFileNumber) TMB_FAIL("TMDContent", "fileNameWithFileNumber:extension:", "Invalid file number");
    return TMBFormat("%.5ld.%@", fileNumber, extension);
}

std::string TMDContent::fileNameWithFileNumberNumber(const TMBValue& fileNumber, const std::string& extension) {
    if (!fileNumber.isNumber())
        TMB_FAIL("TMDContent", "fileNameWithFileNumberNumber:extension:", "Wrong kind of object for file number");
    const uint64_t number = fileNumber.uint64Value();
    // Checked at 64 bits, before the cast: 4294967297 would otherwise shrink to 1 and name the
    // wrong file.
    if (number > maximumFileNumber) TMB_FAIL("TMDContent", "fileNameWithFileNumber:extension:", "Invalid file number");
    return fileNameWithFileNumber(static_cast<uint32_t>(number), extension);
}

uint32_t TMDContent::fileNumberFromFileName(const std::string& fileName, std::string* extension) {
    // Five digits, then either the end or "." and an extension that holds no "/".
    std::size_t position = 0;
    uint32_t number = 0;
    // Reads up to six digits, one more than allowed, so that "000012.mpls" stops at position 6 and
    // is refused by the next test. Six digits still fit the 32-bit number.
    while (position < fileName.size() && position < 6 && fileName[position] >= '0' && fileName[position] <= '9')
        number = number * 10 + static_cast<uint32_t>(fileName[position++] - '0');
    if (position != 5) return TMBNotFound32;
    std::string foundExtension;
    if (position < fileName.size()) {
        if (fileName[position] != '.') return TMBNotFound32;
        foundExtension = fileName.substr(position + 1);
        if (foundExtension.find('/') != std::string::npos) return TMBNotFound32;
    }
    // Rebuilds the name from its parts and compares it with the input. The rebuilt name has a full
    // stop in every case, so a bare "00001" is held against "00001.".
    if (!TMBSourceNameComparison::equalIgnoringCase(TMBFormat("%5.5ld.%@", number, foundExtension), fileName))
        return TMBNotFound32;
    // Written only on success; after TMBNotFound32 the caller's string is as it was.
    if (extension) *extension = foundExtension;
    return number;
}

bool TMDContent::get5FileNameBytes(std::span<uint8_t, fileNameDigits> bytes, uint32_t fileNumber) {
    if (fileNumber > maximumFileNumber) return false;
    // Fills from the last digit to the first, so leading zeros come by themselves: 123 writes 3,
    // 2, 1, 0, 0 backwards and reads "00123". A number out of range leaves the bytes untouched.
    for (auto digit = bytes.rbegin(); digit != bytes.rend(); ++digit) {
        *digit = static_cast<uint8_t>('0' + fileNumber % 10);
        fileNumber /= 10;
    }
    return true;
}

uint32_t TMDContent::fileNumberFrom5FileNameBytes(std::span<const uint8_t, fileNameDigits> bytes) {
    uint32_t number = 0;
    for (uint8_t digit : bytes) {
        // One byte outside '0' to '9', a space or a zero byte included, rejects the whole field.
        // Five digits make at most 99999, so the sum cannot overflow.
        if (digit < '0' || digit > '9') return TMBNotFound32;
        number = number * 10 + (digit - '0');
    }
    return number;
}

TMBRef<TMDIGStream> TMDContent::igStreamForClipNumber(uint32_t clipNumber, TMBSourceVolume& sourceVolume, TMBProgress* progress,
                                                      TMBErrorRef* error) const {
    return TMDIGStreamReader::igStreamForClipNumber(clipNumber, sourceVolume, progress, error, this);
}

TMBRef<TMDIGStream> TMDContent::igStreamForClipNumber(uint32_t clipNumber, TMBDataProducer& dataProducer, TMBProgress* progress,
                                                      TMBErrorRef* error) const {
    return TMDIGStreamReader::igStreamForClipNumber(clipNumber, dataProducer, progress, error, this);
}
