#pragma once
// The volume an output of a job writes: a copy of the job's arranged volume, made once the source is
// verified against its digest, whose source files read the source (stream files with edited menus
// patched on the way), whose BACKUP mirrors read the copy's files, whose AACS directories keep their
// space but write no entries, with AVCHD names when the job asks for them, arranged for output. Problems become the job's temporary reportable errors.
#include <string>

#include "TMBVirtualUDFVolume.h"

class TMJModel;
class TMJAuthoringInfo;

class TMJOutputVolume {
public:
    // udfVirtualVolumeForDuplication: the copy for an output of the job (its mutable root, with no
    // transaction open); null when a disaster keeps the job from being written, the job's reportable
    // errors saying why.
    static TMBRef<TMBVirtualUDFVolume> volumeForDuplication(TMJModel& model);

    // applyAvchdOverridesInVirtualVolume: directories AVCHD has no use for become imaginary and the
    // BDMV files get their short names (INDEX.BDM, MOVIEOBJ.BDM, .MPL, .CPI, .MTS), their backups
    // alike. False when a file or its backup mirror is missing.
    static bool applyAvchdOverrides(TMBVirtualUDFVolume& volume);
    // overrideFileNamed:withName:inVirtualVolume: the file's output name, and its backup mirror's.
    static bool overrideFileNamed(const std::string& name, const std::string& outputName, TMBVirtualUDFVolume& volume);

private:
    static bool verifySource(TMJModel& model);
    static TMBRef<TMBVirtualUDFVolume> copiedVolume(TMJModel& model, TMJAuthoringInfo& info);
    static bool prepareCopy(TMBVirtualUDFVolume& copy, TMJModel& model, TMJAuthoringInfo& info);
    static bool makeImaginary(TMBVirtualUDFVolume& copy, const std::string& path);
    // makePromisersInVirtualVolume: a source promiser for every source file of the copy.
    static bool makePromisers(TMBVirtualUDFDirectory& directory, TMJModel& model);
    // Every mirror of the copy reads the copy's file of its original's path.
    static bool pointMirrorsAtCopy(TMBVirtualUDFDirectory& directory, TMBVirtualUDFVolume& copy);
    // Every stream file with a menu whose button commands or menu types were edited reads through a
    // command promiser, once the source is seen to hold the bytes the job read; a refusal is a disaster
    // of the job saying why.
    static bool makeCommandPromisers(TMBVirtualUDFVolume& copy, TMJModel& model, TMJAuthoringInfo& info);
    static bool makeCommandPromiser(TMBVirtualUDFVolume& copy, TMJModel& model, uint32_t clipNumber);
    static void makeImaginaryExcept(TMBVirtualUDFDirectory& directory, const std::vector<std::string>& kept);
};
