#include "TMDContentReader.h"

#include <set>

#include "TMBShared.h"
#include "TMBSourceNameComparison.h"
#include "TMBSourceVolume.h"
#include "TMDContent.h"
#include "TMDObjectsStrings.h"

std::string TMDContentReader::displayPath(const std::string& directoryPath, const std::string& fileName) {
    const std::string directory = !directoryPath.empty() && directoryPath.front() == '/' ? directoryPath.substr(1) : directoryPath;
    if (directory.empty() || fileName.empty()) return directory + fileName;
    return directory + "/" + fileName;
}

bool TMDContentReader::read(TMBErrorRef* error) {
    std::optional<TMDContent::Bytes> index =
        TMDContent::allDataFromSourceFile(indexFileName, bdmvPath, sourceVolume_, shaContext_, progress_, error);
    if (!index || !readIndexFile(*index, error)) return false;
    std::optional<TMDContent::Bytes> movieObjects =
        TMDContent::allDataFromSourceFile(movieObjectFileName, bdmvPath, sourceVolume_, shaContext_, progress_, error);
    if (!movieObjects || !readMovieObjectFile(*movieObjects, error)) return false;
    return readNumberedFiles(playlistPath, "mpls", false, error) && readNumberedFiles(clipInfoPath, "clpi", true, error);
}

bool TMDContentReader::readNumberedFiles(const char* directoryPath, const char* extension, bool isClipInfo,
                                         TMBErrorRef* error) {
    TMBRef<TMBSourceDirectory> directory = sourceVolume_.directoryForPath(directoryPath);
    if (!directory)
        return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::folderMissing, displayPath(directoryPath, "")));
    std::set<uint32_t> numbers;
    for (std::size_t i = 0, count = directory->countOfDirectoryNodes(); i < count; ++i) {
        TMBRef<TMBSourceNode> node = directory->objectInDirectoryNodesAtIndex(i);
        const std::string path = displayPath(directoryPath, node->nodeName());
        std::string foundExtension;
        const uint32_t number = TMDContent::fileNumberFromFileName(node->nodeName(), &foundExtension);
        if (number == TMBNotFound32 || !TMBSourceNameComparison::equalIgnoringCase(foundExtension, extension))
            return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::misnamedFile, path, extension));
        if (!numbers.insert(number).second)
            return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::duplicateFileNumber, path));
        TMBSourceFile* file = node->asFile();
        if (!file) return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileMissing, path));
        std::optional<TMDContent::Bytes> data = TMDContent::allDataFromSourceFile(*file, shaContext_, progress_, error);
        if (!data) return false;
        if (!isClipInfo) {
            if (!readPlaylistFile(number, path, *data, error)) return false;
            continue;
        }
        if (!readClipInfoFile(number, path, *data, error)) return false;
        const std::string streamName = TMDContent::fileNameWithFileNumber(number, "m2ts");
        TMBRef<TMBSourceNode> stream = sourceVolume_.nodeForPath(streamPath, streamName);
        TMBSourceFile* streamFile = stream ? stream->asFile() : nullptr;
        if (!streamFile)
            return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::fileMissing, displayPath(streamPath, streamName)));
        if (!TMDContent::getPartialDigestFromSourceFile(*streamFile, shaContext_, progress_, error)) return false;
    }
    return true;
}
