/*
 * Walks the data set in a fixed order: index, movie objects, playlists, then each clip information
 * file followed by the head of its stream. TMDContent's static methods read the bytes and feed the
 * digest, and the bytes of whole files then go to the overridable read hooks. One sequence serves
 * two modes: read stops at the first failure, while readCollectingProblems notes it and goes on.
 * The member problems_ selects the mode, and goesOnAfterProblem decides after each failure.
 */
#include "TMDContentReader.h"

#include <set>

#include "TMBShared.h"
#include "TMBSourceNameComparison.h"
#include "TMBSourceVolume.h"
#include "TMDContent.h"
#include "TMDObjectsStrings.h"

std::string TMDContentReader::displayPath(const std::string& directoryPath, const std::string& fileName) {
    // For display only: "/BDMV/STREAM" and "00001.m2ts" give "BDMV/STREAM/00001.m2ts". An empty
    // file name gives the folder without a trailing slash.
    const std::string directory = !directoryPath.empty() && directoryPath.front() == '/' ? directoryPath.substr(1) : directoryPath;
    if (directory.empty() || fileName.empty()) return directory + fileName;
    return directory + "/" + fileName;
}

bool TMDContentReader::read(TMBErrorRef* error) {
    // A null list makes goesOnAfterProblem refuse, so the first failure ends the walk with its
    // error in place.
    problems_ = nullptr;
    return readSequence(error);
}

bool TMDContentReader::readCollectingProblems(std::vector<std::string>& problems, TMBErrorRef* error) {
    problems_ = &problems;
    const bool read = readSequence(error);
    // Reset because the list belongs to the caller and may not outlive this call.
    problems_ = nullptr;
    return read;
}

bool TMDContentReader::goesOnAfterProblem(TMBErrorRef* error) {
    // Cancelling is never listed as a problem; it ends the walk in either mode. A failure that
    // left no error also ends it, since there is no text to note.
    if (!problems_ || !error || !*error || (*error)->isCancel()) return false;
    problems_->push_back((*error)->localizedDescription());
    *error = nullptr;
    return true;
}

bool TMDContentReader::readSequence(TMBErrorRef* error) {
    std::optional<TMDContent::Bytes> index =
        TMDContent::allDataFromSourceFile(indexFileName, bdmvPath, sourceVolume_, shaContext_, progress_, error);
    // The hook runs only when the bytes were read. Once the problem is noted, the walk continues
    // with the movie objects even though there is no index.
    if ((!index || !readIndexFile(*index, error)) && !goesOnAfterProblem(error)) return false;
    std::optional<TMDContent::Bytes> movieObjects =
        TMDContent::allDataFromSourceFile(movieObjectFileName, bdmvPath, sourceVolume_, shaContext_, progress_, error);
    if ((!movieObjects || !readMovieObjectFile(*movieObjects, error)) && !goesOnAfterProblem(error)) return false;
    // When collecting, a playlist problem still yields true, so the clip information is checked
    // too.
    return readNumberedFiles(playlistPath, "mpls", false, error) && readNumberedFiles(clipInfoPath, "clpi", true, error);
}

bool TMDContentReader::readNumberedFiles(const char* directoryPath, const char* extension, bool isClipInfo,
                                         TMBErrorRef* error) {
    TMBRef<TMBSourceDirectory> directory = sourceVolume_.directoryForPath(directoryPath);
    if (!directory) {
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::folderMissing, displayPath(directoryPath, "")));
        // A missing folder counts as one problem, and when collecting the walk passes over its
        // contents.
        return goesOnAfterProblem(error);
    }
    std::set<uint32_t> numbers;
    // Files are taken in the order in which the directory lists them, which therefore also sets
    // the order of their bytes in the digest.
    for (std::size_t i = 0, count = directory->countOfDirectoryNodes(); i < count; ++i) {
        TMBRef<TMBSourceNode> node = directory->objectInDirectoryNodesAtIndex(i);
        const std::string path = displayPath(directoryPath, node->nodeName());
        std::string foundExtension;
        const uint32_t number = TMDContent::fileNumberFromFileName(node->nodeName(), &foundExtension);
        const bool numbered = number != TMBNotFound32 && TMBSourceNameComparison::equalIgnoringCase(foundExtension, extension);
        // insert reports whether the number was new. Names that differ only in the case of the
        // extension, such as "00001.mpls" and "00001.MPLS", share number 1, and the second is
        // refused.
        const bool firstOfNumber = numbered && numbers.insert(number).second;
        if (!numbered)
            TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::misnamedFile, path, extension));
        else if (!firstOfNumber)
            TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::duplicateFileNumber, path));
        // For a misnamed or duplicate file the error is already set, and the short circuit keeps
        // the file from being read.
        if ((!firstOfNumber || !readNumberedFile(*node, path, number, isClipInfo, error)) && !goesOnAfterProblem(error)) return false;
        // Runs even when the clip information was noted as invalid, so a missing stream is
        // reported as well. Misnamed and duplicate files have no stream looked up.
        if (isClipInfo && firstOfNumber && !readStreamHead(number, error) && !goesOnAfterProblem(error)) return false;
    }
    return true;
}

bool TMDContentReader::readNumberedFile(TMBSourceNode& node, const std::string& path, uint32_t number, bool isClipInfo,
                                        TMBErrorRef* error) {
    TMBSourceFile* file = node.asFile();
    // A folder with a valid file name passes the name test and is caught here.
    if (!file) return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileMissing, path));
    std::optional<TMDContent::Bytes> data = TMDContent::allDataFromSourceFile(*file, shaContext_, progress_, error);
    if (!data) return false;
    return isClipInfo ? readClipInfoFile(number, path, *data, error) : readPlaylistFile(number, path, *data, error);
}

// The stream file of a clip: its length and head go into the digest.
bool TMDContentReader::readStreamHead(uint32_t clipNumber, TMBErrorRef* error) {
    // The number came from a five-digit name, so it is within the range that
    // fileNameWithFileNumber demands.
    const std::string streamName = TMDContent::fileNameWithFileNumber(clipNumber, "m2ts");
    TMBRef<TMBSourceNode> stream = sourceVolume_.nodeForPath(streamPath, streamName);
    TMBSourceFile* streamFile = stream ? stream->asFile() : nullptr;
    if (!streamFile)
        return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileMissing, displayPath(streamPath, streamName)));
    return TMDContent::getPartialDigestFromSourceFile(*streamFile, shaContext_, progress_, error);
}
