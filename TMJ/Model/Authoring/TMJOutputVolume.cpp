/*
 * Makes the volume that is written out, as a prepared copy of the job's virtual volume. The source
 * data is verified first, then the volume is copied, its source files are given promisers that
 * deliver their bytes, its mirrors are tied to the files of the copy, AVCHD names are applied
 * where needed, and the nodes are arranged anew. Problems are collected in the model as temporary
 * errors, and one disaster among them means that no volume is returned.
 */
#include "TMJOutputVolume.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "TMBFormat.h"
#include "TMBSourceFolderFile.h"
#include "TMBSourceVolume.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFSourcePromiser.h"
#include "TMDContent.h"
#include "TMDIGStream.h"
#include "TMJAuthoringInfo.h"
#include "TMJBdmvCommandPromiser.h"
#include "TMJEditedFiles.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Returns a vector of its own, so callers walk a fixed list while they change the children.
std::vector<TMBRef<TMBVirtualUDFChild>> childrenOf(const TMBVirtualUDFDirectory& directory) { return directory.directoryChildren().vector(); }

std::string pathOfChild(const TMBVirtualUDFChild& child) {
    TMBRef<TMBVirtualUDFDirectory> parent = child.directoryParent();
    return parent ? parent->directoryPath() : std::string();
}

// How errors name a source file: its path on the host for a folder source, its path in the image otherwise.
std::string displayNameOfSourceFile(const TMBVirtualUDFSourceFile& file, TMBSourceFile& source) {
    if (TMBSourceFolderFile* folderFile = source.asMacFile()) return folderFile->hostPath();
    return file.sourceDirectoryPath() + "/" + file.sourceFileName();
}

void addDisaster(TMJModel& model, const std::string& text) {
    model.addTemporaryReportableError(TMJModel::reportableErrorWithType(TMBVirtualUDFVolume::errorDisaster, text));
}
}  // namespace

// Runs in a transaction of its own, which is closed before volumeForDuplication opens the next
// one. Temporary errors of an earlier attempt are cleared first so that they do not spoil this
// result. If the transaction cannot begin, the result is false and no error is added.
bool TMJOutputVolume::verifySource(TMJModel& model) {
    if (!model.beginTransaction()) return false;
    model.clearTemporaryReportableErrors();
    TMBErrorRef problem;
    if (!model.verifyDigestForBdmvData(&problem)) addDisaster(model, problem->localizedDescription());
    model.endTransactionWithUndoAction("");
    return !model.hasReportableErrorTypeDisaster();
}

TMBRef<TMBVirtualUDFVolume> TMJOutputVolume::volumeForDuplication(TMJModel& model) {
    TMBRef<TMJAuthoringInfo> info = model.authoringInfo();
    if (!info || !verifySource(model) || !model.beginTransaction()) return nullptr;
    TMBRef<TMBVirtualUDFVolume> copy = copiedVolume(model, *info);
    model.endTransactionWithUndoAction("");
    // A copy can exist and still be refused, because arranging it may have added a disaster.
    if (!copy || model.hasReportableErrorTypeDisaster()) return nullptr;
    return copy;
}

TMBRef<TMBVirtualUDFVolume> TMJOutputVolume::copiedVolume(TMJModel& model, TMJAuthoringInfo& info) {
    // All later changes go to this copy, so promisers, output names and imaginary marks do not
    // touch the job's own volume.
    TMBRef<TMBVirtualUDFVolume> copy = TMBCast<TMBVirtualUDFVolume>(info.virtualVolume()->immutableTwin()->copy());
    if (!copy || !prepareCopy(*copy, model, info)) {
        // A patching problem has already said what is wrong.
        if (!model.hasReportableErrorTypeDisaster()) addDisaster(model, TMJStrings::table().text(TMJMessage::volumeNotCopied));
        return nullptr;
    }
    copy->setStreamGranularity(0);
    // Arranging comes after the preparation and after the granularity is set, and its errors can
    // be collected only once it has run. They join the temporary errors that volumeForDuplication
    // looks at.
    copy->rearrangeVolumeNodes();
    for (const TMBRef<TMBError>& error : copy->arrangementErrors()) model.addTemporaryReportableError(error);
    return copy;
}

bool TMJOutputVolume::prepareCopy(TMBVirtualUDFVolume& copy, TMJModel& model, TMJAuthoringInfo& info) {
    copy.buildTransientProperties();
    // Both directories must be present in the copy, otherwise the preparation fails.
    // TMJBdmvStructure deals with the AACS directories when the job is made.
    if (!makeImaginary(copy, "/AACS") || !makeImaginary(copy, "/AACS/DUPLICATE")) return false;
    TMBVirtualUDFDirectory& root = *copy.rootDirectory();
    // The order matters: makePromisers passes over files that already have a promiser, so the
    // command promisers must be in place before it. The other way round, makeCommandPromiser would
    // replace promisers just made.
    if (!makeCommandPromisers(copy, model, info) || !makePromisers(root, model) || !pointMirrorsAtCopy(root, copy)) return false;
    return !info.isAVCHDFormat() || applyAvchdOverrides(copy);
}

bool TMJOutputVolume::makeImaginary(TMBVirtualUDFVolume& copy, const std::string& path) {
    TMBRef<TMBVirtualUDFDirectory> directory = copy.directoryForPath(path);
    if (directory) directory->setIsImaginary(true);
    return directory != nullptr;
}

bool TMJOutputVolume::makeCommandPromisers(TMBVirtualUDFVolume& copy, TMJModel& model, TMJAuthoringInfo& info) {
    for (const TMBValue& value : info.fileChangeTokens()) {
        TMJChangeTokenRef token = value.object<TMJChangeToken>();
        if (token->changeType() != TMJChangeToken::streamFile) continue;
        const uint32_t clipNumber = static_cast<uint32_t>(token->changeNumber());
        TMBRef<TMDClipInfoFile> clipInfo = model.bdmvContent()->objectInClipInfosForKey(TMBValue(clipNumber));
        // A changed stream needs patched commands only if its clip has the interactive graphics
        // stream. Others are skipped here and get a plain source promiser later.
        if (!clipInfo || !clipInfo->objectInClipStreamsForKey(TMBValue(TMDIGStream::streamPid))) continue;
        if (!makeCommandPromiser(copy, model, clipNumber)) return false;
    }
    return true;
}

bool TMJOutputVolume::makeCommandPromiser(TMBVirtualUDFVolume& copy, TMJModel& model, uint32_t clipNumber) {
    TMBRef<TMBVirtualUDFNode> node = copy.childForDirectoryPath("/BDMV/STREAM", TMDContent::fileNameWithFileNumber(clipNumber, "m2ts"));
    TMBVirtualUDFSourceFile* file = node ? node->asSourceFile() : nullptr;
    TMBRef<TMBSourceVolume> sourceVolume = model.sourceVolume();
    TMBRef<TMBSourceNode> source = file && sourceVolume ? sourceVolume->nodeForPath(file->sourceDirectoryPath(), file->sourceFileName()) : nullptr;
    // This failure adds no error of its own, so copiedVolume reports the general one. When the
    // promiser names a problem below, that disaster is added instead and the general text is left
    // out.
    if (!source || !source->asFile()) return false;
    TMBErrorRef problem;
    TMBRef<TMJBdmvCommandPromiser> promiser = TMJBdmvCommandPromiser::promiserWithClipNumber(
        clipNumber, TMBRef<TMBSourceFile>(source->asFile()), model, displayNameOfSourceFile(*file, *source->asFile()), &problem);
    // The source bytes are verified before the promiser is attached, so a stream that does not
    // match what the patches expect stops the copy before any output.
    if (!promiser || !promiser->verifySourceBytes(&problem)) {
        if (problem) addDisaster(model, problem->localizedDescription());
        return false;
    }
    file->setPromiser(promiser);
    return true;
}

// Goes through the whole tree and stops at the first source file that cannot be found in the
// source volume. Without a source volume, every source file still lacking a promiser fails this
// way.
bool TMJOutputVolume::makePromisers(TMBVirtualUDFDirectory& directory, TMJModel& model) {
    TMBRef<TMBSourceVolume> sourceVolume = model.sourceVolume();
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(directory)) {
        if (TMBVirtualUDFDirectory* subdirectory = child->asDirectory()) {
            if (!makePromisers(*subdirectory, model)) return false;
            continue;
        }
        TMBVirtualUDFSourceFile* file = child->asSourceFile();
        // Mirrors and other files that are no source files are passed over, and a promiser already
        // set, such as one for commands, is kept.
        if (!file || file->promiser()) continue;
        TMBRef<TMBSourceNode> source = sourceVolume ? sourceVolume->nodeForPath(file->sourceDirectoryPath(), file->sourceFileName()) : nullptr;
        if (!source || !source->asFile()) return false;
        file->setPromiser(TMBMake<TMBVirtualUDFSourcePromiser>(TMBRef<TMBSourceFile>(source->asFile())));
    }
    return true;
}

// Looks up each mirror's original again in the copy, by directory path and node name. The mirror
// then follows the file of the copy with its promiser, not the file of the job's volume. A mirror
// without an original, or whose original has no counterpart, fails the whole preparation.
bool TMJOutputVolume::pointMirrorsAtCopy(TMBVirtualUDFDirectory& directory, TMBVirtualUDFVolume& copy) {
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(directory)) {
        if (TMBVirtualUDFDirectory* subdirectory = child->asDirectory()) {
            if (!pointMirrorsAtCopy(*subdirectory, copy)) return false;
            continue;
        }
        TMBVirtualUDFMirrorFile* mirror = child->asMirrorFile();
        if (!mirror) continue;
        TMBRef<TMBVirtualUDFFile> original = mirror->originalFile();
        TMBRef<TMBVirtualUDFNode> copied = original ? copy.childForDirectoryPath(pathOfChild(*original), original->nodeName()) : nullptr;
        if (!copied || !copied->asFile()) return false;
        mirror->setOriginalFile(copied->asFile());
    }
    return true;
}

// Affects only direct subdirectories, and files beside them stay as they are. With "BDMV" kept at
// the root, CERTIFICATE and AACS are both marked.
void TMJOutputVolume::makeImaginaryExcept(TMBVirtualUDFDirectory& directory, const std::vector<std::string>& kept) {
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(directory)) {
        if (!child->asDirectory()) continue;
        const bool keep = std::any_of(kept.begin(), kept.end(), [&](const std::string& name) { return sameName(name, child->nodeName()); });
        if (!keep) child->setIsImaginary(true);
    }
}

bool TMJOutputVolume::overrideFileNamed(const std::string& name, const std::string& outputName, TMBVirtualUDFVolume& volume) {
    const std::optional<TMJEditedFiles::Paths> paths = TMJEditedFiles::pathsOfFileNamed(name);
    TMBRef<TMBVirtualUDFNode> file = paths ? volume.childForDirectoryPath(paths->directoryPath, name) : nullptr;
    if (!file || !file->asFile()) return false;
    // Only the output name changes. The node name stays, so lookups by the BD name keep working,
    // including the one for the mirror just below.
    file->asChild()->setOutputNodeName(outputName);
    // Streams have no backup and are done here. For the other types a missing mirror is a failure,
    // since file and backup must carry the same name.
    if (!paths->backupDirectoryPath) return true;
    TMBRef<TMBVirtualUDFNode> mirror = volume.childForDirectoryPath(*paths->backupDirectoryPath, name);
    if (!mirror || !mirror->asMirrorFile()) return false;
    mirror->asChild()->setOutputNodeName(outputName);
    return true;
}

bool TMJOutputVolume::applyAvchdOverrides(TMBVirtualUDFVolume& volume) {
    TMBRef<TMBVirtualUDFDirectory> bdmv = volume.directoryForPath("/BDMV");
    TMBRef<TMBVirtualUDFDirectory> backup = volume.directoryForPath("/BDMV/BACKUP");
    if (!bdmv || !backup) return false;
    makeImaginaryExcept(*volume.rootDirectory(), {"BDMV"});
    makeImaginaryExcept(*bdmv, {"PLAYLIST", "CLIPINF", "STREAM", "BACKUP"});
    makeImaginaryExcept(*backup, {"PLAYLIST", "CLIPINF"});
    if (!overrideFileNamed("index.bdmv", "INDEX.BDM", volume) || !overrideFileNamed("MovieObject.bdmv", "MOVIEOBJ.BDM", volume)) return false;
    // The backup directories are not listed because overrideFileNamed renames the mirror together
    // with its file: "00001.mpls" becomes "00001.MPL" in PLAYLIST and in BACKUP/PLAYLIST.
    const std::pair<const char*, const char*> extensions[] = {{"/BDMV/PLAYLIST", "MPL"}, {"/BDMV/CLIPINF", "CPI"}, {"/BDMV/STREAM", "MTS"}};
    for (const auto& [path, extension] : extensions) {
        TMBRef<TMBVirtualUDFDirectory> directory = volume.directoryForPath(path);
        if (!directory) return false;
        for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(*directory)) {
            if (!child->asFile()) continue;
            const std::string stem = std::filesystem::path(child->nodeName()).stem().string();
            // The directory is found again from the extension, not from the path being walked. A
            // file with an unknown extension, or one lying in the wrong directory with no namesake
            // in the right one, therefore makes the overrides fail.
            if (!overrideFileNamed(child->nodeName(), TMBFormat("%@.%@", stem, extension), volume)) return false;
        }
    }
    return true;
}
