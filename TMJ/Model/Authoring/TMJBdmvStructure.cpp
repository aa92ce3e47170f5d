/*
 * Checks that a virtual volume has the directories and files a BD job needs, and adds what can be
 * added: missing directories, backup mirrors and an empty certificate. verifyBdmvFiles runs the
 * steps in a fixed order. The directory steps come first and store what they find or make on the
 * authoring information, from which the later steps take it without testing for null. Names,
 * extensions and stream lengths are checked next, and only then are mirrors made. The first
 * problem stops the run with an error text, and nodes made up to that point are not removed here.
 */
#include "TMJBdmvStructure.h"

#include <algorithm>
#include <strings.h>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMDContent.h"
#include "TMJAuthoringInfo.h"
#include "TMJStrings.h"

namespace {
// With the 2048-byte sectors of BD, 3 sectors are 6144 bytes: one aligned unit of 32 source
// packets of 192 bytes.
constexpr uint32_t alignedUnitSectors = 3;

// Case is ignored, so "INDEX.BDMV" passes for "index.bdmv".
bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Lets a check store its text and leave in one statement.
bool fail(TMBErrorRef* error, const std::string& text) { return TMBShared::returnError(error, text); }

// Returned by value, so a loop over the result does not depend on the directory's own list staying
// unchanged.
std::vector<TMBRef<TMBVirtualUDFChild>> childrenOf(const TMBVirtualUDFDirectory& directory) {
    return directory.directoryChildren().vector();
}
}  // namespace

// The name must yield a file number and carry the extension in either case. A directory is refused
// whatever its name.
bool TMJBdmvStructure::isValidBdmvFile(TMBVirtualUDFChild& node, const std::string& extension) {
    if (!node.asFile()) return false;
    std::string found;
    return TMDContent::fileNumberFromFileName(node.nodeName(), &found) != TMBNotFound32 && sameName(found, extension);
}

// The eight characters of the magic overwrite the first bytes and the rest stays zero, so
// certificateLength must be at least 8.
TMBValue::Bytes TMJBdmvStructure::emptyCertificateData() {
    TMBValue::Bytes data(certificateLength, 0);
    const std::string magic = "BDID0200";
    std::copy(magic.begin(), magic.end(), data.begin());
    return data;
}

// Only looks the directory up. A missing one is an error of the source and is not made here.
TMBRef<TMBVirtualUDFDirectory> TMJBdmvStructure::requireDirectoryWithPath(const std::string& path, TMBErrorRef* error) {
    TMBRef<TMBVirtualUDFDirectory> directory = info_.virtualVolume()->directoryForPath(path);
    if (!directory) fail(error, TMJStrings::table().format(TMJMessage::directoryRequired, path));
    return directory;
}

// An existing directory is reused and a missing one is made. If a file already has the name,
// nothing is made and the caller gets null with the "not created" error.
TMBRef<TMBVirtualUDFDirectory> TMJBdmvStructure::ensureDirectory(const std::string& name, TMBVirtualUDFDirectory& parent,
                                                                 TMBErrorRef* error) {
    TMBRef<TMBVirtualUDFChild> found = parent.childForNodeName(name);
    if (found && found->asDirectory()) return TMBRef<TMBVirtualUDFDirectory>(found->asDirectory());
    TMBRef<TMBVirtualUDFDirectory> made = found ? nullptr : TMBVirtualUDFDirectory::directoryWithDirectoryName(name, &parent);
    if (!made) fail(error, TMJStrings::table().format(TMJMessage::directoryNotCreated, TMBFormat("%@/%@", parent.directoryPath(), name)));
    return made;
}

// The opposite of ensureDirectory: a node already bearing the name, file or directory, is refused.
// It serves backup directories that are filled with mirrors afterwards, where content brought
// along from elsewhere would collide.
TMBRef<TMBVirtualUDFDirectory> TMJBdmvStructure::requireDirectoryCreated(const std::string& name, TMBVirtualUDFDirectory& parent,
                                                                         TMBErrorRef* error) {
    const std::string path = TMBFormat("%@/%@", parent.directoryPath(), name);
    if (parent.childForNodeName(name)) {
        fail(error, TMJStrings::table().format(TMJMessage::directoryNotAllowed, path));
        return nullptr;
    }
    TMBRef<TMBVirtualUDFDirectory> made = TMBVirtualUDFDirectory::directoryWithDirectoryName(name, &parent);
    if (!made) fail(error, TMJStrings::table().format(TMJMessage::directoryNotCreated, path));
    return made;
}

bool TMJBdmvStructure::verifyRequiredDirectories(TMBErrorRef* error) {
    // Each lookup runs only if the one before succeeded, so the error names the first missing
    // directory and testing the last reference covers all four. The methods below chain their
    // steps in the same way.
    TMBRef<TMBVirtualUDFDirectory> bdmv = requireDirectoryWithPath("/BDMV", error);
    TMBRef<TMBVirtualUDFDirectory> playlists = bdmv ? requireDirectoryWithPath("/BDMV/PLAYLIST", error) : nullptr;
    TMBRef<TMBVirtualUDFDirectory> clipInfos = playlists ? requireDirectoryWithPath("/BDMV/CLIPINF", error) : nullptr;
    TMBRef<TMBVirtualUDFDirectory> streams = clipInfos ? requireDirectoryWithPath("/BDMV/STREAM", error) : nullptr;
    if (!streams) return false;
    // Stored only once all four are found, so a failure leaves these properties as they were.
    info_.setBdmvDirectory(bdmv);
    info_.setPlaylistDirectory(playlists);
    info_.setClipInfoDirectory(clipInfos);
    info_.setStreamDirectory(streams);
    return true;
}

// Needs the BDMV directory that verifyRequiredDirectories stored. The JAR backup directory is set
// only when hasJarBackup is true, so later code must test the same flag before using it.
bool TMJBdmvStructure::verifyBdmvSubdirectories(bool hasJarBackup, TMBErrorRef* error) {
    TMBVirtualUDFDirectory& bdmv = *info_.bdmvDirectory();
    TMBRef<TMBVirtualUDFDirectory> auxData = ensureDirectory("AUXDATA", bdmv, error);
    TMBRef<TMBVirtualUDFDirectory> bdjo = auxData ? ensureDirectory("BDJO", bdmv, error) : nullptr;
    TMBRef<TMBVirtualUDFDirectory> jar = bdjo ? ensureDirectory("JAR", bdmv, error) : nullptr;
    TMBRef<TMBVirtualUDFDirectory> meta = jar ? ensureDirectory("META", bdmv, error) : nullptr;
    TMBRef<TMBVirtualUDFDirectory> backup = meta ? ensureDirectory("BACKUP", bdmv, error) : nullptr;
    if (!backup) return false;
    info_.setAuxDataDirectory(auxData);
    info_.setBdjoDirectory(bdjo);
    info_.setJarDirectory(jar);
    info_.setMetaDirectory(meta);
    info_.setBdmvBackupDirectory(backup);
    // These three must be new, even when BACKUP itself was already there.
    TMBRef<TMBVirtualUDFDirectory> playlists = requireDirectoryCreated("PLAYLIST", *backup, error);
    TMBRef<TMBVirtualUDFDirectory> clipInfos = playlists ? requireDirectoryCreated("CLIPINF", *backup, error) : nullptr;
    TMBRef<TMBVirtualUDFDirectory> bdjoBackup = clipInfos ? requireDirectoryCreated("BDJO", *backup, error) : nullptr;
    if (!bdjoBackup) return false;
    info_.setPlaylistBackupDirectory(playlists);
    info_.setClipInfoBackupDirectory(clipInfos);
    info_.setBdjoBackupDirectory(bdjoBackup);
    if (!hasJarBackup) return true;
    // An existing JAR backup is accepted at this point; addNavigationMirrors refuses it later if
    // it has any children.
    TMBRef<TMBVirtualUDFDirectory> jarBackup = ensureDirectory("JAR", *backup, error);
    if (!jarBackup) return false;
    info_.setJarBackupDirectory(jarBackup);
    return true;
}

// CERTIFICATE, AACS and DUPLICATE may exist already, but the certificate's BACKUP must be new
// because addCertificate fills it with mirrors.
bool TMJBdmvStructure::verifyCertificateAndAacsDirectories(TMBErrorRef* error) {
    TMBVirtualUDFDirectory& root = *info_.virtualVolume()->rootDirectory();
    TMBRef<TMBVirtualUDFDirectory> certificate = ensureDirectory("CERTIFICATE", root, error);
    TMBRef<TMBVirtualUDFDirectory> certificateBackup = certificate ? requireDirectoryCreated("BACKUP", *certificate, error) : nullptr;
    if (!certificateBackup) return false;
    info_.setCertificateDirectory(certificate);
    info_.setCertificateBackupDirectory(certificateBackup);
    TMBRef<TMBVirtualUDFDirectory> aacs = ensureDirectory("AACS", root, error);
    TMBRef<TMBVirtualUDFDirectory> duplicate = aacs ? ensureDirectory("DUPLICATE", *aacs, error) : nullptr;
    if (!duplicate) return false;
    info_.setAacsDirectory(aacs);
    info_.setAacsBackupDirectory(duplicate);
    return true;
}

// The order matters: the subdirectory step dereferences the BDMV directory that the first step
// sets.
bool TMJBdmvStructure::verifyBdmvDirectories(bool hasJarBackup, TMBErrorRef* error) {
    return verifyRequiredDirectories(error) && verifyBdmvSubdirectories(hasJarBackup, error) &&
           verifyCertificateAndAacsDirectories(error);
}

// The message names the directory and not the offending child.
bool TMJBdmvStructure::disallowedFiles(const TMBVirtualUDFDirectory& directory, TMBErrorRef* error) {
    return fail(error, TMJStrings::table().format(TMJMessage::disallowedFiles, directory.directoryPath()));
}

// The names are those allowed, not those required, so an empty directory passes. Only names are
// compared; whether a child is a file or a directory has to be settled elsewhere.
bool TMJBdmvStructure::requireDirectoryHasOnlyNodes(const TMBVirtualUDFDirectory& directory, const std::vector<std::string>& names,
                                                    TMBErrorRef* error) {
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(directory)) {
        const bool allowed = std::any_of(names.begin(), names.end(), [&](const std::string& name) { return sameName(name, child->nodeName()); });
        if (!allowed) return disallowedFiles(directory, error);
    }
    return true;
}

// Subdirectories fail too, because isValidBdmvFile accepts files only. An empty directory passes.
bool TMJBdmvStructure::requireDirectoryHasOnlyBdmvExtension(const TMBVirtualUDFDirectory& directory, const std::string& extension,
                                                            TMBErrorRef* error) {
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(directory))
        if (!isValidBdmvFile(*child, extension)) return disallowedFiles(directory, error);
    return true;
}

// Uses asFile() without a null test, so it must run after the "m2ts" check has ruled out
// subdirectories.
bool TMJBdmvStructure::verifyStreamFiles(TMBErrorRef* error) {
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(*info_.streamDirectory())) {
        TMBVirtualUDFFile* file = child->asFile();
        // Each segment must hold whole aligned units on its own, not just the file in total: 6000
        // sectors pass, while 6001 leave a remainder of 1 and fail.
        for (std::size_t i = 0, count = file->countOfFileSegments(); i < count; ++i)
            if (file->objectInFileSegmentsAtIndex(i)->sectorLength() % alignedUnitSectors != 0)
                return fail(error, TMJStrings::table().format(TMJMessage::invalidStreamSegmentLength, file->nodeName()));
        // Set once all segments of the file have passed. Files ahead of a failing one keep the
        // mark.
        file->setIsTransportStream(true);
    }
    return true;
}

// The mirror is made with the directory as its parent, so the result is only tested and not kept.
// A null file is reported with an empty name.
bool TMJBdmvStructure::addMirrorOfFile(TMBVirtualUDFFile* file, TMBVirtualUDFDirectory& directory, TMBErrorRef* error) {
    if (file && TMBVirtualUDFMirrorFile::mirrorFileWithFile(file, &directory)) return true;
    return fail(error, TMJStrings::table().format(TMJMessage::mirrorNotCreated, file ? file->nodeName() : std::string()));
}

// Mirrors files and rebuilds subdirectories to any depth, so the target ends up with the same tree
// as the source.
bool TMJBdmvStructure::addMirrorOfDirectoryContents(TMBVirtualUDFDirectory& source, TMBVirtualUDFDirectory& target, TMBErrorRef* error) {
    for (const TMBRef<TMBVirtualUDFChild>& child : childrenOf(source)) {
        if (TMBVirtualUDFFile* file = child->asFile()) {
            if (!addMirrorOfFile(file, target, error)) return false;
            continue;
        }
        TMBVirtualUDFDirectory* subdirectory = child->asDirectory();
        // CERTIFICATE contains its own target, BACKUP. Without this test BACKUP would be copied
        // into itself, one level deeper each time, without end.
        if (!subdirectory || subdirectory->mutableSelf() == target.mutableSelf()) continue;
        TMBRef<TMBVirtualUDFChild> found = target.childForNodeName(subdirectory->nodeName());
        // A directory of that name is reused and a missing one is made. A file in its place gives
        // null and ends in the error below.
        TMBRef<TMBVirtualUDFDirectory> copy = found && found->asDirectory() ? TMBRef<TMBVirtualUDFDirectory>(found->asDirectory())
                                              : found ? nullptr
                                                      : TMBVirtualUDFDirectory::directoryWithDirectoryName(subdirectory->nodeName(), &target);
        if (!copy)
            return fail(error, TMJStrings::table().format(TMJMessage::subdirectoryNotCreated, target.directoryPath(), subdirectory->nodeName()));
        if (!addMirrorOfDirectoryContents(*subdirectory, *copy, error)) return false;
    }
    return true;
}

// STREAM, AUXDATA and META get no mirrors. The backup directories must have been set by
// verifyBdmvSubdirectories, with the same hasJarBackup.
bool TMJBdmvStructure::addNavigationMirrors(bool hasJarBackup, TMBErrorRef* error) {
    TMBVirtualUDFDirectory& bdmv = *info_.bdmvDirectory();
    TMBVirtualUDFDirectory& backup = *info_.bdmvBackupDirectory();
    for (const char* name : {"index.bdmv", "MovieObject.bdmv"}) {
        TMBRef<TMBVirtualUDFChild> file = bdmv.childForNodeName(name);
        // A missing file or a directory under this name is passed on as null, which
        // addMirrorOfFile turns into an error.
        if (!addMirrorOfFile(file ? file->asFile() : nullptr, backup, error)) return false;
    }
    if (!addMirrorOfDirectoryContents(*info_.playlistDirectory(), *info_.playlistBackupDirectory(), error) ||
        !addMirrorOfDirectoryContents(*info_.clipInfoDirectory(), *info_.clipInfoBackupDirectory(), error) ||
        !addMirrorOfDirectoryContents(*info_.bdjoDirectory(), *info_.bdjoBackupDirectory(), error))
        return false;
    if (!hasJarBackup) return true;
    TMBVirtualUDFDirectory& jarBackup = *info_.jarBackupDirectory();
    // The JAR backup may have existed before, so its emptiness is checked here to keep old entries
    // from mixing with the mirrors.
    if (jarBackup.countOfDirectoryChildren() > 0) return disallowedFiles(jarBackup, error);
    return addMirrorOfDirectoryContents(*info_.jarDirectory(), jarBackup, error);
}

bool TMJBdmvStructure::addCertificate(TMBErrorRef* error) {
    TMBVirtualUDFDirectory& certificate = *info_.certificateDirectory();
    // A certificate already in the volume is kept. The empty one has to be made before the
    // mirroring below, or BACKUP would lack it.
    if (!certificate.childForNodeName("id.bdmv") && !TMBVirtualUDFPromiseFile::fileWithData(emptyCertificateData(), "id.bdmv", &certificate))
        return fail(error, TMJStrings::table().text(TMJMessage::certificateNotCreated));
    return addMirrorOfDirectoryContents(certificate, *info_.certificateBackupDirectory(), error);
}

// The directory step must succeed before anything else here, since the checks below dereference
// the directories it stores.
bool TMJBdmvStructure::verifyBdmvFiles(bool hasJarBackup, TMBErrorRef* error) {
    if (!verifyBdmvDirectories(hasJarBackup, error)) return false;
    TMBVirtualUDFDirectory& bdmv = *info_.bdmvDirectory();
    TMBRef<TMBVirtualUDFChild> index = bdmv.childForNodeName("index.bdmv");
    if (!index || !index->asFile()) return fail(error, TMJStrings::table().text(TMJMessage::indexFileMissing));
    TMBRef<TMBVirtualUDFChild> movieObjects = bdmv.childForNodeName("MovieObject.bdmv");
    if (!movieObjects || !movieObjects->asFile()) return fail(error, TMJStrings::table().text(TMJMessage::movieObjectFileMissing));
    // The list includes the directories that verifyBdmvDirectories may just have made, such as
    // AUXDATA and BACKUP. The extension checks cover PLAYLIST, CLIPINF and STREAM; the files in
    // BDJO, JAR and META are not tested by name.
    if (!requireDirectoryHasOnlyNodes(bdmv, {"index.bdmv", "MovieObject.bdmv", "PLAYLIST", "CLIPINF", "STREAM", "AUXDATA", "BDJO", "JAR", "META", "BACKUP"},
                                      error) ||
        !requireDirectoryHasOnlyBdmvExtension(*info_.playlistDirectory(), "mpls", error) ||
        !requireDirectoryHasOnlyBdmvExtension(*info_.clipInfoDirectory(), "clpi", error) ||
        !requireDirectoryHasOnlyBdmvExtension(*info_.streamDirectory(), "m2ts", error))
        return false;
    // Mirrors come after all the content checks above, so a refused file is not mirrored first.
    // The stream check leads because it can still reject the volume.
    if (!verifyStreamFiles(error) || !addNavigationMirrors(hasJarBackup, error) || !addCertificate(error)) return false;
    // Whatever AACS holds besides DUPLICATE is refused, so that the AACS files of the job can
    // later be made in a directory without others.
    return requireDirectoryHasOnlyNodes(*info_.aacsDirectory(), {"DUPLICATE"}, error);
}
