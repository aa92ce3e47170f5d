/*
 * Turns a host folder into a tree of source directories and files. Initialisation resolves the
 * base folder, scans it recursively, builds the directory paths and finally sorts the collected
 * file list. An unreadable item or a refused link abandons the whole scan with an error, whereas a
 * special file only adds a warning. While descending, the scan carries the set of folders it is
 * currently inside, which is how it notices loops.
 */
#include "TMBSourceFolderVolume.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "TMBFileManager.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBSourceFolderFile.h"
#include "TMBVirtualUDFStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceFolderVolume)

namespace {
// Trailing slashes are dropped first, so "/discs/MOVIE/" gives "MOVIE". The path "/" keeps its one
// slash and gives an empty name.
std::string lastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// An empty result means failure, with errno still as realpath left it; callers read errno for
// their message, so nothing that could change it belongs in between.
std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Both paths must be resolved already, as this compares text only. The character after the prefix
// has to be a slash: for folder "/a/b", "/a/b/c" is inside but "/a/bc" is not. The folder "/"
// needs its own case because it already ends in the slash.
bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}
}

TMBRef<TMBSourceFolderVolume> TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(const std::string& baseDirectoryPath,
                                                                                 const TMBTransactionObject* rootObject,
                                                                                 TMBErrorRef* error) {
    presetDefaultError(error);
    TMBRef<TMBSourceFolderVolume> volume = createWithRootObject<TMBSourceFolderVolume>(rootObject);
    if (!volume->initWithBaseDirectoryPath(baseDirectoryPath, error)) return nullptr;
    return volume;
}

bool TMBSourceFolderVolume::initWithBaseDirectoryPath(const std::string& baseDirectoryPath, TMBErrorRef* error) {
    // A general message set in advance; the more specific failures below replace it.
    if (error) *error = TMBShared::appError(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::sourceFolderUnreadable));
    setPrimitiveBaseDirectoryPath(baseDirectoryPath);
    setPrimitiveVolumeIdentifier(lastPathComponent(baseDirectoryPath));
    // Needed before the scan starts, since every link met there is checked against this path.
    resolvedBasePath_ = resolvedPath(baseDirectoryPath);
    if (resolvedBasePath_.empty())
        return TMBShared::returnError(error, TMBFormat("The source folder \"%@\" could not be opened: %@.", baseDirectoryPath,
                                                       std::strerror(errno)));
    ScanPath scanPath;
    TMBRef<TMBSourceDirectory> root = directoryWithAbsolutePath(baseDirectoryPath, "", scanPath, error);
    if (!root) return false;
    setPrimitiveRootDirectory(root);
    // Paths have to be built before the sort, because the file order compares the parents'
    // directory paths. The comparator can use asMacFile() without a check since the scan adds only
    // folder files.
    buildPathForDirectory(*root);
    sortVolumeFiles([](TMBSourceFile& a, TMBSourceFile& b) { return a.asMacFile()->compareUsingFilePath(b) < 0; });
    return true;
}

// Shortens paths for messages: with base "/discs/MOVIE", "/discs/MOVIE/BDMV" becomes "MOVIE/BDMV".
// A path that does not start with the base is returned whole.
std::string TMBSourceFolderVolume::relativePath(const std::string& path) const {
    const std::string& base = baseDirectoryPath();
    return path.compare(0, base.size(), base) == 0 ? volumeIdentifier() + path.substr(base.size()) : path;
}

// Starts with lstat so that a link is seen as a link and can be checked before its target is used.
// For a link, status is then overwritten by stat on the target, so kind, length and identity all
// describe the target.
bool TMBSourceFolderVolume::attributesOfMacPath(const std::string& path, FileAttributes* attributes,
                                             TMBErrorRef* error) const {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return TMBShared::returnError(error, TMBFormat("\"%@\" could not be read: %@.", relativePath(path), std::strerror(errno)));
    if (S_ISLNK(status.st_mode)) {
        const std::string target = resolvedPath(path);
        if (target.empty())
            return TMBShared::returnError(error, TMBFormat(TMBVirtualUDFStrings::text(errno == ELOOP ? TMBVirtualUDFMessage::linkLeadsToItself
                                                                                                 : TMBVirtualUDFMessage::linkTargetMissing),
                                                           relativePath(path)));
        // The test uses the fully resolved target, so a chain of links or a ".." within a link
        // cannot hide where it ends.
        if (!isInside(target, resolvedBasePath_))
            return TMBShared::returnError(error, TMBFormat(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::linkOutsideSource), relativePath(path)));
        if (stat(target.c_str(), &status) != 0)
            return TMBShared::returnError(error, TMBFormat(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::linkTargetMissing), relativePath(path)));
    }
    attributes->kind = S_ISDIR(status.st_mode)   ? FileAttributes::Kind::Directory
                       : S_ISREG(status.st_mode) ? FileAttributes::Kind::RegularFile
                                                 : FileAttributes::Kind::Other;
    attributes->otherKindName = S_ISFIFO(status.st_mode)  ? "FIFO"
                                : S_ISSOCK(status.st_mode) ? "socket"
                                : S_ISCHR(status.st_mode)  ? "character device"
                                : S_ISBLK(status.st_mode)  ? "block device"
                                                           : "special file";
    attributes->byteLength = static_cast<uint64_t>(status.st_size);
    // Device and inode identify a folder however it was reached, so a link to a folder and the
    // folder itself compare equal in the loop check.
    attributes->identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    return true;
}

// Works depth first: the children are complete before their directory object is made, and they
// keep the order of the listing. The root is scanned with an empty name. A null result from any
// depth is passed straight up, so no partial tree is returned.
TMBRef<TMBSourceDirectory> TMBSourceFolderVolume::directoryWithAbsolutePath(const std::string& path,
                                                                         const std::string& directoryName,
                                                                         ScanPath& scanPath, TMBErrorRef* error) {
    FileAttributes self;
    if (!attributesOfMacPath(path, &self, error)) return nullptr;
    // The insertion fails if this folder is already being scanned further up. For example, a link
    // in "/discs/MOVIE/BDMV" that points to "/discs/MOVIE" has the identity of the base folder and
    // stops the scan here instead of recursing without end.
    if (!scanPath.insert(self.identity).second) {
        TMBShared::returnError(error, TMBFormat(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::linkLoop), relativePath(path)));
        return nullptr;
    }
    std::vector<std::string> names;
    if (!TMBShared::threadFileManager().contentsOfDirectory(path, names, error)) return nullptr;
    std::vector<TMBRef<TMBSourceNode>> children;
    for (const std::string& name : names) {
        // Names with a leading dot are skipped before their attributes are read, so a broken
        // hidden link neither fails the scan nor leaves a warning.
        if (name.empty() || name.front() == '.') continue;
        const std::string childPath = path + "/" + name;
        FileAttributes attributes;
        if (!attributesOfMacPath(childPath, &attributes, error)) return nullptr;
        if (attributes.kind == FileAttributes::Kind::Directory) {
            TMBRef<TMBSourceDirectory> child = directoryWithAbsolutePath(childPath, name, scanPath, error);
            if (!child) return nullptr;
            children.push_back(child);
        } else if (attributes.kind == FileAttributes::Kind::RegularFile) {
            TMBRef<TMBSourceFolderFile> file = TMBSourceFolderFile::fileWithVolume(
                *this, name, TMBSourceFile::sectorLengthForByteLength(attributes.byteLength), attributes.byteLength);
            // The file goes into the volume's flat list as well as into its directory's children;
            // only the flat list is sorted later.
            addVolumeFile(file);
            children.push_back(file);
        } else {
            leftOutItemWarnings_.push_back(TMBFormat(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::specialFileLeftOut),
                                                     relativePath(childPath), attributes.otherKindName));
        }
    }
    // Leaving the folder takes it off the path again. Without this, two sibling links to the same
    // folder would be refused as a loop although neither contains the other.
    scanPath.erase(self.identity);
    TMBRef<TMBSourceDirectory> directory = TMBSourceDirectory::directoryWithVolume(*this, directoryName, children);
    if (!directory) TMBShared::returnError(error, TMBFormat(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::sourceSubfolderUnreadable), directoryName));
    return directory;
}
