/*
 * Loads a source, asks its navigation objects for their file bytes, and writes those bytes below
 * the output folder under the source's own relative paths. run opens the source and hands it to
 * rewrite, which gathers the files, checks them all and only then writes them one by one through
 * writeFile. A failure in any of these steps travels back to run in one error reference and
 * becomes the exit status.
 */
#include "TMJRewriteCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <ostream>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDContentReader.h"
#include "TMJOutputGuard.h"
#include "TMJSourceContent.h"
#include "TMJTemporaryFile.h"

namespace fs = std::filesystem;

namespace {
// One file of the output. data is null when the object gave no bytes, which rewrite tests before
// it writes anything.
struct NavigationFile {
    std::string directoryPath;  // "/BDMV/PLAYLIST"
    std::string fileName;       // as the source names it
    std::shared_ptr<const TMBValue::Bytes> data;
};

// The name the source gives a file, so that the output keeps its spelling.
std::string sourceName(const TMJSourceContent& source, const std::string& directoryPath, const std::string& fileName) {
    // The lookup goes by the name tamber builds; when the source has no such node, that built name
    // is used as it is.
    TMBRef<TMBSourceNode> node = source.sourceVolume().nodeForPath(directoryPath, fileName);
    return node ? node->nodeName() : fileName;
}

std::vector<NavigationFile> navigationFiles(const TMJSourceContent& source) {
    TMDContent& content = source.content();
    std::vector<NavigationFile> files;
    files.push_back({TMDContentReader::bdmvPath, TMDContentReader::indexFileName, content.indexFile()->asFileData()});
    files.push_back({TMDContentReader::bdmvPath, TMDContentReader::movieObjectFileName, content.movieObjectFile()->asFileData()});
    for (const TMBValue& key : content.playlists()->allKeys())
        files.push_back({TMDContentReader::playlistPath, TMDContent::fileNameWithFileNumberNumber(key, "mpls"),
                         content.objectInPlaylistsForKey(key)->asFileData()});
    for (const TMBValue& key : content.clipInfos()->allKeys())
        files.push_back({TMDContentReader::clipInfoPath, TMDContent::fileNameWithFileNumberNumber(key, "clpi"),
                         content.objectInClipInfosForKey(key)->asFileData()});
    // The names are replaced before the sort, since the order depends on their final spelling.
    for (NavigationFile& file : files) file.fileName = sourceName(source, file.directoryPath, file.fileName);
    // A folder comes before the folders inside it, because a prefix compares less. The output
    // order thus does not depend on the order of the keys.
    std::sort(files.begin(), files.end(), [](const NavigationFile& a, const NavigationFile& b) {
        return a.directoryPath != b.directoryPath ? a.directoryPath < b.directoryPath : a.fileName < b.fileName;
    });
    return files;
}
}

bool TMJRewriteCommand::writeFile(const std::string& path, const TMBValue::Bytes& data, TMBErrorRef* error) {
    std::error_code code;
    fs::create_directories(fs::path(path).parent_path(), code);
    if (code) return TMBShared::returnError(error, TMBFormat("%@: the folder could not be made: %@", path, code.message()));
    // The target is checked before the temporary file is created, so a refused path leaves at most
    // new folders behind.
    if (!TMJTemporaryFile::verifyTargetPath(path, TMJTemporaryFile::Contents::document, error)) return false;
    TMJTemporaryFile file(TMJTemporaryFile::resolvedTargetPath(path), TMJTemporaryFile::Contents::document);
    if (!file.create(error)) return false;
    // append returns 0 on success and otherwise a failure code for writeError; replaceTarget is
    // then not reached.
    if (const int failure = file.append(reinterpret_cast<const char*>(data.data()), data.size())) return file.writeError(error, failure);
    return file.replaceTarget(error);
}

bool TMJRewriteCommand::rewrite(const TMJSourceContent& source, TMBErrorRef* error) {
    const std::vector<std::string> readPaths = source.readPaths();
    if (!TMJOutputGuard::verifyOutputApart(outputPath_, readPaths, error)) return false;
    std::vector<NavigationFile> files = navigationFiles(source);
    // This pass tests each file for bytes and each full path against what the source reads, so a
    // refusal of either kind comes before the first write.
    for (const NavigationFile& file : files) {
        const std::string relativePath = TMDContentReader::displayPath(file.directoryPath, file.fileName);
        if (!file.data) return TMBShared::returnError(error, TMBFormat("%@: tamber cannot write this file's objects", relativePath));
        if (!TMJOutputGuard::verifyOutputApart((fs::path(outputPath_) / relativePath).string(), readPaths, error)) return false;
    }
    for (const NavigationFile& file : files) {
        const std::string relativePath = TMDContentReader::displayPath(file.directoryPath, file.fileName);
        if (!writeFile((fs::path(outputPath_) / relativePath).string(), *file.data, error)) return false;
        // Printed once the file is in place, so after a later failure the lines name just the
        // files that were written.
        out_ << relativePath << "\n";
    }
    return true;
}

CLI::App& TMJRewriteCommand::declare(CLI::App& tamber) {
    CLI::App& command = *tamber.add_subcommand("rewrite", "write the navigation files through tamber's writers into DIR");
    command.add_option("SOURCE", sourcePath_, "the folder that holds BDMV, the BDMV folder itself, a disc image or a job file (.tamber)")
        ->required();
    command.add_option("-o,--output", outputPath_, "the folder to write into (not the source folder)")->type_name("DIR")->required();
    return command;
}

int TMJRewriteCommand::run() {
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.openSourceOrJob(sourcePath_, &error) || !rewrite(source, &error)) {
        // A cancel arrives as an error too and is sorted out here, before its text could be
        // printed as a failure.
        if (error->isCancel()) return reportStopped("rewrite", outputPath_);
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    return 0;
}
