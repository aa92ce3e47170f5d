#pragma once
// The BD-ROM structure of a job's virtual volume, checked and completed once when the job is made:
// the required BDMV directories, the ones made when missing, BACKUP mirrors of the navigation files,
// CERTIFICATE/id.bdmv and its backup, and the AACS directories. Every directory found or made is
// stored in the authoring information.
#include <string>

#include "TMBError.h"
#include "TMBVirtualUDFDirectory.h"

class TMJAuthoringInfo;
class TMBVirtualUDFFile;

class TMJBdmvStructure {
public:
    static constexpr uint64_t certificateLength = 104;

    explicit TMJBdmvStructure(TMJAuthoringInfo& info) : info_(info) {}

    // verifyBdmvDirectoriesWithJarBackup:error: the directory checks, stopping at the first failure.
    bool verifyBdmvDirectories(bool hasJarBackup, TMBErrorRef* error);
    // verifyBdmvFilesWithJarBackup:error: the directory checks, then the files: index.bdmv and
    // MovieObject.bdmv present, only BD file names in PLAYLIST, CLIPINF and STREAM, stream segments of
    // whole aligned units (marked as transport streams), the mirrors, id.bdmv, nothing but DUPLICATE
    // in AACS.
    bool verifyBdmvFiles(bool hasJarBackup, TMBErrorRef* error);

    // isValidBdmvFile:withBdmvExtension: a file whose name is a five-digit file number with the
    // extension (compared ignoring case).
    static bool isValidBdmvFile(TMBVirtualUDFChild& node, const std::string& extension);
    // The first 104 bytes of a new CERTIFICATE/id.bdmv: "BDID0200" and zeros.
    static TMBValue::Bytes emptyCertificateData();

private:
    // requireDirectoryWithPath:error: an existing directory ("%@ directory is required.").
    TMBRef<TMBVirtualUDFDirectory> requireDirectoryWithPath(const std::string& path, TMBErrorRef* error);
    // ensureDirectory:existsIn:error: the directory of the name in the parent, made when missing.
    TMBRef<TMBVirtualUDFDirectory> ensureDirectory(const std::string& name, TMBVirtualUDFDirectory& parent, TMBErrorRef* error);
    // requireDirectory:createdIn:error: a directory that must not exist yet, made.
    TMBRef<TMBVirtualUDFDirectory> requireDirectoryCreated(const std::string& name, TMBVirtualUDFDirectory& parent, TMBErrorRef* error);
    bool verifyRequiredDirectories(TMBErrorRef* error);
    bool verifyBdmvSubdirectories(bool hasJarBackup, TMBErrorRef* error);
    bool verifyCertificateAndAacsDirectories(TMBErrorRef* error);
    // requireDirectory:hasOnlyNodes:error: the directory holds only children of those names.
    bool requireDirectoryHasOnlyNodes(const TMBVirtualUDFDirectory& directory, const std::vector<std::string>& names, TMBErrorRef* error);
    // requireDirectory:hasOnlyBdmvExtension:error: only files with BD file names of the extension.
    bool requireDirectoryHasOnlyBdmvExtension(const TMBVirtualUDFDirectory& directory, const std::string& extension,
                                              TMBErrorRef* error);
    bool verifyStreamFiles(TMBErrorRef* error);
    bool addNavigationMirrors(bool hasJarBackup, TMBErrorRef* error);
    bool addCertificate(TMBErrorRef* error);
    // addMirrorOfFile:toDirectory:error: and addMirrorOfDirectoryContents:toDirectory:error:.
    bool addMirrorOfFile(TMBVirtualUDFFile* file, TMBVirtualUDFDirectory& directory, TMBErrorRef* error);
    bool addMirrorOfDirectoryContents(TMBVirtualUDFDirectory& source, TMBVirtualUDFDirectory& target, TMBErrorRef* error);
    static bool disallowedFiles(const TMBVirtualUDFDirectory& directory, TMBErrorRef* error);

    TMJAuthoringInfo& info_;
};
