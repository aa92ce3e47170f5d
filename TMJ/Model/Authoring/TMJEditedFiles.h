#pragma once
// Edited navigation files on a job's virtual volume: a file whose content differs from the source is
// served from the job's own bytes through a data promiser, a file whose edits were taken back is
// served from the source again, and the BACKUP mirror of each follows its file. Also where each file
// and its backup live (the BDMV file table by extension).
#include <optional>
#include <string>

#include "TMBVirtualUDFFile.h"
#include "TMJChangeToken.h"

class TMJAuthoringInfo;
class TMJModel;
class TMDObject;

class TMJEditedFiles {
public:
    struct Paths {
        std::string directoryPath;
        std::optional<std::string> backupDirectoryPath;
    };

    TMJEditedFiles(TMJAuthoringInfo& info, TMJModel& model) : info_(info), model_(model) {}

    // getPathsOfFileNamed:directoryPath:backupDirectoryPath: the directory of a BDMV file and of its
    // backup, by its extension (bdmv, mpls, clpi; m2ts has no backup); none for another extension.
    static std::optional<Paths> pathsOfFileNamed(const std::string& fileName);
    // fileForChangeToken: the virtual file a token names (types 0 to 13), or none.
    TMBRef<TMBVirtualUDFFile> fileForChangeToken(const TMJChangeToken& token) const;

    // replaceOrRestoreEditedFilesInModel: every file named by an edit token of type 2, 7, 9 or 11 is
    // replaced (it differs from the source) or restored, then the relative tokens are emptied.
    void replaceOrRestoreEditedFiles();

private:
    TMBRef<TMDObject> dataObjectForChangeToken(const TMJChangeToken& token) const;
    void replaceOrRestoreEditedBdmvFile(TMBVirtualUDFFile* file, TMDObject* dataObject, bool fileChanged);
    void restoreSourceData(TMBVirtualUDFFile& file);

    TMJAuthoringInfo& info_;
    TMJModel& model_;
};
