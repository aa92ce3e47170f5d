#pragma once
// The read-only tree of directories and files a job is imported from (a host folder or a UDF image):
// case-insensitive path lookups, renaming files by a name mapping, whole-file reading and the check
// that a reopened source still has the same tree.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBSourceDirectory.h"
#include "TMBSourceFile.h"
#include "TMBTransactionObject.h"

class TMBSourceFolderVolume;
class TMBSourceUDFVolume;

class TMBSourceVolume : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBSourceVolume, TMBTransactionObject)
public:
    // Every directory under the upper-cased form of its path (the root under "").
    TMB_DICTIONARY_PROPERTY(TMBSourceDirectory, volumeDirectories, VolumeDirectories, TMBProperty::nonOwning)
    TMB_ARRAY_PROPERTY(TMBSourceFile, volumeFiles, VolumeFiles, TMBProperty::nonOwning)
    TMB_PROPERTY(std::string, volumeIdentifier, VolumeIdentifier)
    TMB_OBJECT_PROPERTY(TMBSourceDirectory, rootDirectory, RootDirectory)

    virtual TMBSourceFolderVolume* asMacVolume() { return nullptr; }
    virtual TMBSourceUDFVolume* asUDFVolume() { return nullptr; }

    // Lookups ignore case: "/bdmv/stream" finds "/BDMV/STREAM"; "" finds the root.
    TMBRef<TMBSourceDirectory> directoryForPath(const std::string& path) const;
    TMBRef<TMBSourceNode> nodeForPath(const std::string& path, const std::string& nodeName) const;

    // The whole file (a zeroed buffer filled from offset 0), or none when the node is not a file or
    // its data cannot be produced.
    static std::optional<TMBValue::Bytes> allDataFromSourceFile(TMBSourceNode* sourceNode);
    std::optional<TMBValue::Bytes> allDataFromSourceFileNamed(const std::string& fileName,
                                                              const std::string& directoryPath) const;

    // Sets the directory's path from its parent's and registers it, then its child directories.
    bool buildPathForDirectory(TMBSourceDirectory& directory);
    // Renames files by a mapping {directory path: {file name or ".ext": replacement name or ".ext"}}
    // after restoring every original name. Directories are never renamed.
    void applyNodeNameMapping(const TMBValue& mapping);
    // Restores the original names of every file below the directory.
    void removeFileNameMappingWithDirectory(TMBSourceDirectory& directory);

    // Always true; isConformant tells whether both volumes have the same directory paths and the
    // same files (by directory path and name, ignoring case) one to one. Lengths are not compared.
    bool verifyWithOldSourceVolume(const TMBSourceVolume& oldVolume, bool* isConformant, TMBErrorRef* error) const;

    // Gives up open resources (a UDF volume's driver); nothing here.
    virtual void releaseResources() {}

protected:
    // initWithTransactionRootObject:error: stores this default error before a subclass starts.
    static void presetDefaultError(TMBErrorRef* error);
    void addVolumeFile(const TMBRef<TMBSourceFile>& file);
    void sortVolumeFiles(const std::function<bool(TMBSourceFile&, TMBSourceFile&)>& ordersBefore);
};
