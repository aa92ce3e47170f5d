/*
 * Refuses an output path that names, or would lie inside, something a command is going to read.
 * The output path is expanded into itself and its parent folders, each of these is looked up with
 * stat, and the identities are then compared with that of each read path. The answer holds for the
 * file system as it stands during the call, since nothing is opened or locked.
 */
#include "TMJOutputGuard.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "TMBShared.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace fs = std::filesystem;

namespace {
struct Identity {
    dev_t device;
    ino_t inode;
    bool isFolder;
    // Inode numbers are unique only within one file system, so the device has to match too.
    bool sameAs(const Identity& other) const { return device == other.device && inode == other.inode; }
};

// The item a path names, links followed; none when nothing is there.
std::optional<Identity> identityOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino, S_ISDIR(status.st_mode)};
}

// The output itself and every folder above it, nearest first.
std::vector<std::string> outputAndFoldersAbove(const std::string& outputPath) {
    std::error_code code;
    fs::path path = fs::absolute(outputPath, code).lexically_normal();
    if (code) path = outputPath;
    // A trailing slash leaves an empty last component: "/a/b/" is cut to "/a/b", so that the first
    // entry is the output and not a second spelling of it.
    if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
    std::vector<std::string> paths;
    for (;;) {
        paths.push_back(path.string());
        // The root is its own parent, which ends the walk: "/a/b.iso" yields "/a/b.iso", "/a" and
        // "/".
        if (!path.has_parent_path() || path.parent_path() == path) break;
        path = path.parent_path();
    }
    return paths;
}
}  // namespace

bool TMJOutputGuard::verifyOutputApart(const std::string& outputPath, const std::vector<std::string>& readPaths,
                                       TMBErrorRef* error) {
    const std::vector<std::string> places = outputAndFoldersAbove(outputPath);
    std::vector<std::optional<Identity>> placeIdentities;
    for (const std::string& place : places) placeIdentities.push_back(identityOf(place));
    for (const std::string& readPath : readPaths) {
        const std::optional<Identity> read = readPath.empty() ? std::nullopt : identityOf(readPath);
        // A read path that is empty or cannot be looked up has no identity to compare and is
        // passed over.
        if (!read) continue;
        if (placeIdentities.front() && placeIdentities.front()->sameAs(*read))
            return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::outputIsSource, outputPath, readPath));
        if (!read->isFolder) continue;
        // Starts at 1 because entry 0 is the output itself, compared above.
        for (std::size_t i = 1; i < places.size(); ++i)
            if (placeIdentities[i] && placeIdentities[i]->sameAs(*read))
                return TMBShared::returnError(error, TMJStrings::table().format(TMJMessage::outputInsideSource, outputPath, readPath));
    }
    return true;
}

std::vector<std::string> TMJOutputGuard::readPathsOfDiscSource(const std::string& discPath) {
    return {discPath, TMJModel::volumePathForDiscPath(discPath)};
}
