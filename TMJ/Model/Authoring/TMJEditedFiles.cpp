/*
 * Brings the files of the virtual volume in line with the edited model. Each edit token is
 * resolved to a virtual file and to the model object holding its content, and its presence among
 * the file change tokens decides between serving new bytes and going back to the source. The
 * BACKUP mirror is then pointed at the same file. Inconsistencies end in TMB_FAIL, and the code
 * after each such check relies on it not returning.
 */
#include "TMJEditedFiles.h"

#include <filesystem>
#include <strings.h>

#include "TMBFailure.h"
#include "TMBSourceVolume.h"
#include "TMBVirtualUDFDataPromiser.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFVolume.h"
#include "TMDContent.h"
#include "TMDFileObjectProtocol.h"
#include "TMDIndexFile.h"
#include "TMDMovieObjectFile.h"
#include "TMJAuthoringInfo.h"
#include "TMJModel.h"

namespace {
constexpr const char* className = "TMJAuthoringInfo";

// Streams are left out on purpose: they have no backup directory, and
// replaceOrRestoreEditedBdmvFile fails for a file without one.
bool isReplacedType(uint32_t type) {
    return type == TMJChangeToken::indexFile || type == TMJChangeToken::movieObjectFile || type == TMJChangeToken::playlistFile ||
           type == TMJChangeToken::clipFile;
}
}  // namespace

std::optional<TMJEditedFiles::Paths> TMJEditedFiles::pathsOfFileNamed(const std::string& fileName) {
    // The extension keeps its dot, as the table does, and case is ignored: "00001.MPLS" gives the
    // PLAYLIST directories. A name without an extension gives none.
    const std::string extension = std::filesystem::path(fileName).extension().string();
    const std::pair<const char*, Paths> table[] = {{".bdmv", {"/BDMV", "/BDMV/BACKUP"}},
                                                   {".mpls", {"/BDMV/PLAYLIST", "/BDMV/BACKUP/PLAYLIST"}},
                                                   {".clpi", {"/BDMV/CLIPINF", "/BDMV/BACKUP/CLIPINF"}},
                                                   {".m2ts", {"/BDMV/STREAM", std::nullopt}}};
    for (const auto& [known, paths] : table)
        if (strcasecmp(extension.c_str(), known) == 0) return paths;
    return std::nullopt;
}

// Several token types lead to one file, since a changed version, length or command list concerns
// the file that holds it. The change number matters only for playlists, clips and streams, where
// it is the file number.
TMBRef<TMBVirtualUDFFile> TMJEditedFiles::fileForChangeToken(const TMJChangeToken& token) const {
    std::string name;
    switch (token.changeType()) {
    case TMJChangeToken::indexVersion:
    case TMJChangeToken::indexLength:
    case TMJChangeToken::indexFile: name = "index.bdmv"; break;
    case TMJChangeToken::movieObjectVersion:
    case TMJChangeToken::movieObjectCommands:
    case TMJChangeToken::movieObjectAttributes:
    case TMJChangeToken::movieObjectLength:
    case TMJChangeToken::movieObjectFile: name = "MovieObject.bdmv"; break;
    case TMJChangeToken::playlistLength:
    case TMJChangeToken::playlistFile: name = TMDContent::fileNameWithFileNumber(static_cast<uint32_t>(token.changeNumber()), "mpls"); break;
    case TMJChangeToken::clipLength:
    case TMJChangeToken::clipFile: name = TMDContent::fileNameWithFileNumber(static_cast<uint32_t>(token.changeNumber()), "clpi"); break;
    case TMJChangeToken::streamLength:
    case TMJChangeToken::streamFile: name = TMDContent::fileNameWithFileNumber(static_cast<uint32_t>(token.changeNumber()), "m2ts"); break;
    default: return nullptr;
    }
    // The paths are used unchecked, so every name built above must end in an extension of the
    // table in pathsOfFileNamed. A new case with another extension needs an entry there first.
    const std::optional<Paths> paths = pathsOfFileNamed(name);
    TMBRef<TMBVirtualUDFNode> node = info_.virtualVolume()->childForDirectoryPath(paths->directoryPath, name);
    // A missing node and a node that is no file both give null.
    return node && node->asFile() ? TMBRef<TMBVirtualUDFFile>(node->asFile()) : nullptr;
}

// Covers just the types isReplacedType lets through. The result is null when the content has no
// such object, which matters only if the file has to be replaced.
TMBRef<TMDObject> TMJEditedFiles::dataObjectForChangeToken(const TMJChangeToken& token) const {
    TMBRef<TMDContent> content = model_.bdmvContent();
    switch (token.changeType()) {
    case TMJChangeToken::indexFile: return content->indexFile();
    case TMJChangeToken::movieObjectFile: return content->movieObjectFile();
    case TMJChangeToken::playlistFile: return content->objectInPlaylistsForKey(TMBValue(token.changeNumber()));
    case TMJChangeToken::clipFile: return content->objectInClipInfosForKey(TMBValue(token.changeNumber()));
    default: return nullptr;
    }
}

void TMJEditedFiles::replaceOrRestoreEditedFiles() {
    // An edit token that is also in this set marks a file that differs from the source. One that
    // is missing here had its edits taken back, so its file is restored.
    const TMBValue::Set changed = info_.fileChangeTokens();
    for (const TMBValue& value : info_.editChangeTokens()) {
        TMJChangeTokenRef token = value.object<TMJChangeToken>();
        if (!isReplacedType(token->changeType())) continue;
        TMBRef<TMBVirtualUDFFile> file = fileForChangeToken(*token);
        TMBRef<TMDObject> dataObject = dataObjectForChangeToken(*token);
        replaceOrRestoreEditedBdmvFile(file.get(), dataObject.get(), changed.count(value) > 0);
    }
    info_.clearRelativeChangeTokens();
}

// Takes the length from the source file again and removes the promiser that served the edited
// bytes. Without a promiser the file gets a source promiser from TMJOutputVolume::makePromisers
// when a copy for output is prepared.
void TMJEditedFiles::restoreSourceData(TMBVirtualUDFFile& file) {
    auto* sourceFile = file.asSourceFile();
    TMBRef<TMBSourceNode> source = sourceFile ? model_.sourceVolume()->nodeForPath(sourceFile->sourceDirectoryPath(), sourceFile->sourceFileName())
                                              : nullptr;
    // A file that is no source file also ends here, because its source stays null. That is why
    // sourceFile can be used unchecked below.
    if (!source || !source->asFile())
        TMB_FAIL(className, "replaceOrRestoreEditedBdmvFile:fileDataObject:fileChanged:inModel:", "Source file not found for restored file data");
    file.setByteLength(source->asFile()->byteLength());
    sourceFile->setPromiser(nullptr);
}

void TMJEditedFiles::replaceOrRestoreEditedBdmvFile(TMBVirtualUDFFile* file, TMDObject* dataObject, bool fileChanged) {
    const char* operation = "replaceOrRestoreEditedBdmvFile:fileDataObject:fileChanged:inModel:";
    TMBVirtualUDFPromiseFile* promiseFile = file ? file->asPromiseFile() : nullptr;
    if (!promiseFile) TMB_FAIL(className, operation, "Virtual volume file is not source file");
    if (fileChanged) {
        // The cast of a null object gives null, so a missing object, one that cannot be written as
        // a file and one that yields no data all fail at the same check.
        auto* fileObject = dynamic_cast<TMDFileObjectProtocol*>(dataObject);
        std::shared_ptr<const TMBValue::Bytes> data = fileObject ? fileObject->asFileData() : nullptr;
        if (!data) TMB_FAIL(className, operation, "File data replacement failed");
        // Length and promiser are set from the same bytes, so the size on the volume matches what
        // is served.
        promiseFile->setByteLength(data->size());
        promiseFile->setPromiser(TMBMake<TMBVirtualUDFDataPromiser>(data));
    } else if (promiseFile->promiser()) {
        restoreSourceData(*promiseFile);
    }
    promiseFile->setIsSectorLengthUnverified(false);
    // The mirror is looked up even when nothing was replaced, so each file handled here must have
    // one under its own name in the backup directory.
    const std::optional<Paths> paths = pathsOfFileNamed(file->nodeName());
    TMBRef<TMBVirtualUDFDirectory> backup =
        paths && paths->backupDirectoryPath ? info_.virtualVolume()->directoryForPath(*paths->backupDirectoryPath) : nullptr;
    if (!backup) TMB_FAIL(className, operation, "Backup directory not found for replacement");
    TMBRef<TMBVirtualUDFChild> mirror = backup->childForNodeName(file->nodeName());
    if (!mirror || !mirror->asMirrorFile()) TMB_FAIL(className, operation, "Backup file not found for replacement");
    mirror->asMirrorFile()->setOriginalFile(file);
}
