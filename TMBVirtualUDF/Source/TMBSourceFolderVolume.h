#pragma once
// A source volume over a folder of the host file system (named TMBSourceMacVolume in the original
// design). Scanning follows symbolic links, but refuses a link that leads outside the folder or into
// a folder already on the path being scanned.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TMBSourceVolume.h"

class TMBSourceFolderVolume : public TMBSourceVolume {
    TMB_TRANSACTION_CLASS(TMBSourceFolderVolume, TMBSourceVolume)
public:
    TMB_PROPERTY_READONLY(std::string, baseDirectoryPath, BaseDirectoryPath)

    // Scans the folder at the absolute path into a new volume of the root object's tree; null with
    // an error naming the folder, file or link that could not be read.
    static TMBRef<TMBSourceFolderVolume> sourceVolumeWithBaseDirectoryPath(const std::string& baseDirectoryPath,
                                                                        const TMBTransactionObject* rootObject,
                                                                        TMBErrorRef* error);

    TMBSourceFolderVolume* asMacVolume() override { return this; }

    // The items of the folder that are neither file nor folder (FIFOs, sockets, devices) and are left
    // out of the volume, one warning each naming the item and its kind, in the order of the scan.
    const std::vector<std::string>& leftOutItemWarnings() const { return leftOutItemWarnings_; }

private:
    struct FileAttributes {
        enum class Kind { Directory, RegularFile, Other } kind = Kind::Other;
        const char* otherKindName = nullptr;  // "FIFO", "socket", ... for Kind::Other
        uint64_t byteLength = 0;
        std::pair<uint64_t, uint64_t> identity;  // device, inode
    };
    // Folders (device, inode) on the path of the scan, to refuse loops.
    using ScanPath = std::set<std::pair<uint64_t, uint64_t>>;

    bool initWithBaseDirectoryPath(const std::string& baseDirectoryPath, TMBErrorRef* error);
    // The attributes of a path, following symbolic links that stay inside the base folder.
    bool attributesOfMacPath(const std::string& path, FileAttributes* attributes, TMBErrorRef* error) const;
    TMBRef<TMBSourceDirectory> directoryWithAbsolutePath(const std::string& path, const std::string& directoryName,
                                                         ScanPath& scanPath, TMBErrorRef* error);
    std::string relativePath(const std::string& path) const;

    std::string resolvedBasePath_;
    std::vector<std::string> leftOutItemWarnings_;
};
