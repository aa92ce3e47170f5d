#pragma once
// The disc a job makes: its volume identifier and ISAN, author and studio, media (BD or DVD, size,
// layers), whether AACS applies, the BDCMF, managed copy and region settings, and the virtual UDF
// volume laid out for BD with its well-known directories. It collects the change tokens of the
// job's editors and keeps the volume up to date with every undoable commit of the job.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJChangeProducer.h"
#include "TMJISAN.h"

class TMBSourceVolume;
class TMJModel;

class TMJAuthoringInfo : public TMJChangeProducer {
    TMB_TRANSACTION_CLASS(TMJAuthoringInfo, TMJChangeProducer)
public:
    static constexpr uint32_t sectorAlignment = 32;
    static constexpr uint32_t minimumLayerSectors = 0x40000;
    static constexpr uint32_t diameter12cm = 0;
    static constexpr uint32_t diameter8cm = 1;
    static constexpr const char* defaultAuthoringStudio = "Authoring Studio";

    // authoringInfoWithSourceVolume:inModel:error: the authoring information of a new job (inside its
    // construction transaction): defaults, index and movie object files at version "0200" and marked
    // for rewriting, the virtual volume copied from the source less what the job rebuilds, the BDMV
    // structure checked and completed, and the volume arranged. Null with an error naming the problem.
    static TMBRef<TMJAuthoringInfo> authoringInfoWithSourceVolume(TMBSourceVolume& sourceVolume, TMJModel& model,
                                                                  TMBErrorRef* error);
    // The source paths a job's volume leaves out: AACS content, backups and certificate backups are
    // rebuilt from the job, never copied.
    static const std::vector<std::string>& excludedSourcePaths();

    // The studio a new job names: the user's preference, "Authoring Studio" until one is set.
    static std::string authoringStudioPreference();
    static void setAuthoringStudioPreference(const std::string& studio);
    // The full name of the user running the program (the first field of the account's comment), else
    // the account name.
    static std::string currentUserFullName();

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, model, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY_READONLY(TMBVirtualUDFVolume, virtualVolume, VirtualVolume)
    TMB_PROPERTY_READONLY(std::string, volumeIdentifier, VolumeIdentifier)
    TMB_PROPERTY(std::string, volumeISAN, VolumeISAN)
    TMB_PROPERTY(std::string, author, Author)
    TMB_PROPERTY(std::string, authoringStudio, AuthoringStudio)
    TMB_PROPERTY_READONLY(bool, isBDMedia, IsBDMedia)
    TMB_PROPERTY_READONLY(uint32_t, mediaDiameterCm, MediaDiameterCm)
    TMB_PROPERTY_READONLY(uint32_t, mediaLayerCount, MediaLayerCount)
    // AACS is applied: the AACS directories and files are made.
    TMB_PROPERTY(bool, hasMediaEncryption, HasMediaEncryption)
    // AVCHD file names on the output disc.
    TMB_PROPERTY(bool, isAVCHDFormat, IsAVCHDFormat)
    TMB_PROPERTY(uint32_t, bdcmfVersion, BdcmfVersion)
    TMB_PROPERTY(std::string, managedCopyURI, ManagedCopyURI)
    TMB_PROPERTY(uint32_t, regionsProhibited, RegionsProhibited)
    // The folder an image was last exported to (changed without an undo step).
    TMB_PROPERTY(std::string, exportDirectory, ExportDirectory, TMBProperty::independent)
    // Kept with the job; nothing reads or changes it.
    TMB_DICTIONARY_PROPERTY(TMBValue, clipStreamSubstitutions, ClipStreamSubstitutions)
    // The registered change producers, in their order of registration (the authoring information first).
    TMB_ARRAY_PROPERTY_READONLY(TMJChangeProducer, changeProducers, ChangeProducers, TMBProperty::nonOwning)

    // The well-known directories of the volume, found or made by the structure checks.
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, bdmvDirectory, BdmvDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, playlistDirectory, PlaylistDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, clipInfoDirectory, ClipInfoDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, streamDirectory, StreamDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, auxDataDirectory, AuxDataDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, bdjoDirectory, BdjoDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, jarDirectory, JarDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, metaDirectory, MetaDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, bdmvBackupDirectory, BdmvBackupDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, playlistBackupDirectory, PlaylistBackupDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, clipInfoBackupDirectory, ClipInfoBackupDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, bdjoBackupDirectory, BdjoBackupDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, jarBackupDirectory, JarBackupDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, certificateDirectory, CertificateDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, certificateBackupDirectory, CertificateBackupDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, aacsDirectory, AacsDirectory, TMBProperty::nonOwning)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, aacsBackupDirectory, AacsBackupDirectory, TMBProperty::nonOwning)

    // Setters that reach the virtual volume: the identifier is copied to it; the three media setters
    // apply the media parameters (a layer count other than 1 or 2 is a programming error).
    void setVolumeIdentifier(const std::string& volumeIdentifier);
    void setIsBDMedia(bool isBDMedia);
    void setMediaDiameterCm(uint32_t mediaDiameterCm);
    void setMediaLayerCount(uint32_t mediaLayerCount);
    // The volume's layer count, minimum and maximum layer sectors from the media settings.
    void setVirtualVolumeParameters();
    // The largest layer of the media: 12200000 sectors on BD, 2294912 / 2084960 on a 12 cm DVD and
    // 712896 / 649424 on an 8 cm DVD (one / two layers).
    static uint32_t maximumLayerSectors(bool isBDMedia, uint32_t mediaDiameterCm, uint32_t mediaLayerCount);

    // The identifier trimmed of white space and line ends at both ends.
    static std::string trimmedVolumeIdentifier(const std::string& volumeIdentifier);
    // What is wrong with an identifier once trimmed: nothing (empty), "A volume identifier must be
    // specified." or the letters, digits, spaces and underscores text.
    static std::string volumeIdentifierProblem(const std::string& volumeIdentifier);
    // The refusal of an ISAN a user gives: empty when it is valid (or empty), else the reason.
    static std::string isanProblem(const std::string& isan);

    // Change registration: producers are kept once each, in order.
    void registerChangeProducer(const TMBRef<TMJChangeProducer>& producer);
    void unregisterChangeProducer(const TMBRef<TMJChangeProducer>& producer);
    // The closure of every producer's absolute tokens (fileChangeTokens) and of their relative tokens
    // (editChangeTokens).
    TMBValue::Set fileChangeTokens() const;
    TMBValue::Set editChangeTokens() const;
    // addChangeToken:toChangeTokens: the token and, recursively, the tokens of the files that hold
    // what it names.
    static void addChangeToken(const TMJChangeTokenRef& token, TMBValue::Set& tokens);
    // Empties the relative tokens of every producer once the volume reflects them.
    void clearRelativeChangeTokens();
    // replaceOrRestoreEditedFilesInModel: the edited navigation files served from the job's bytes, or
    // from the source again once their edits were taken back; the relative tokens emptied.
    void replaceOrRestoreEditedFiles();
    // udfVirtualVolumeForDuplication: the volume an output writes (see TMJOutputVolume); null when a
    // disaster keeps the job from being written. On the mutable twin, with no transaction open.
    TMBRef<TMBVirtualUDFVolume> virtualVolumeForDuplication();

    // Listens to the undoable commits of the job (on the mutable twin); each runs
    // rearrangeVirtualVolumeAtCommit. A job read from a file calls it once its source is open.
    void observeModelCommits();
    // Arranges the volume of a job read from a file once its source is open, and listens to its commits.
    // The problems of the commit checks are not kept with a job: they show from its next commit on.
    void reopenInModel();
    // The commit checks: identifier, command lengths, edited files, the arrangement, repeat counts;
    // every problem becomes a reportable error of the job. Inside a transaction of the job.
    void rearrangeVirtualVolumeAtCommit();
    // The volume identifier check: a type 2 error of the job for a missing or wrong identifier; a
    // trimmed identifier is stored.
    void checkVolumeIdentifier();

    ~TMJAuthoringInfo() override;

private:
    void setDefaults();
    bool createVirtualVolume(TMBSourceVolume& sourceVolume, TMJModel& model, TMBErrorRef* error);
    void markNavigationFilesForRewriting(TMJModel& model);
    std::vector<TMBRef<TMJChangeProducer>> registeredProducers() const;

    uint64_t commitObservation_ = 0;
};
