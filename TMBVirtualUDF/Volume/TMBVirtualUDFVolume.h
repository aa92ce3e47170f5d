#pragma once
// The virtual UDF volume of a job: the file tree and the layout tree, the media parameters, the
// arrangement that gives every node its sectors, the arrangement errors, and the owner of the image
// data producers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TMBDataProductionOwnerProtocol.h"
#include "TMBError.h"
#include "TMBTransactionObject.h"

#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFDisplayGroup.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBVirtualUDFVolumeBreak.h"
#include "TMBVirtualUDFVolumePostamble.h"
#include "TMBVirtualUDFVolumePreamble.h"

class TMBDataProducer;
class TMBVirtualUDFFile;
class TMBSourceVolume;
class TMBSourceDirectory;

class TMBVirtualUDFVolume : public TMBTransactionObject, public TMBDataProductionOwnerProtocol {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFVolume, TMBTransactionObject)
public:
    static constexpr const char* errorTypeKey = "TMBVirtualUDFErrorType";
    static constexpr const char* errorNodeNameKey = "TMBVirtualUDFErrorNodeName";
    static constexpr const char* errorSectorStartKey = "TMBVirtualUDFErrorSectorStart";
    enum ErrorType : uint32_t { errorNotice = 0, errorWarning = 1, errorError = 2, errorDisaster = 3 };
    static constexpr uint32_t partitionStart = 288;

    // virtualVolumeUDF2:sectorAlignment:rootObject: creates the volume and its special nodes in the
    // tree of root (inside its open transaction); null for an alignment of 0.
    static TMBRef<TMBVirtualUDFVolume> virtualVolumeUDF2(bool isVolumeUDF2, uint32_t sectorAlignment,
                                                         const TMBTransactionObject* root);

    TMB_PROPERTY(bool, isVolumeUDF2, IsVolumeUDF2)
    TMB_PROPERTY(std::string, volumeIdentifier, VolumeIdentifier)
    TMB_PROPERTY(uint32_t, sectorAlignment, SectorAlignment)
    TMB_PROPERTY(uint32_t, layerCount, LayerCount)
    TMB_PROPERTY(uint32_t, minimumLayerSectors, MinimumLayerSectors)
    TMB_PROPERTY(uint32_t, maximumLayerSectors, MaximumLayerSectors)
    TMB_PROPERTY(uint32_t, streamGranularity, StreamGranularity)
    TMB_PROPERTY(bool, areSectorOffsetsLocked, AreSectorOffsetsLocked)
    TMB_PROPERTY(bool, hasLockableSectorOffsets, HasLockableSectorOffsets)
    TMB_PROPERTY(bool, hasUnreliableNodes, HasUnreliableNodes)
    TMB_PROPERTY(uint32_t, fileSectorBase, FileSectorBase, TMBProperty::transient)
    TMB_PROPERTY(uint32_t, fileSectorOffset, FileSectorOffset, TMBProperty::transient)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDirectory, rootDirectory, RootDirectory)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFGroup, rootGroup, RootGroup)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFVolumePreamble, volumePreamble, VolumePreamble)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFVolumePostamble, volumePostamble, VolumePostamble)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFVolumeBreak, volumeBreak, VolumeBreak)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFLayerBreak, layerBreak, LayerBreak)
    TMB_OBJECT_PROPERTY(TMBVirtualUDFDisplayGroup, rootDisplayGroup, RootDisplayGroup, TMBProperty::transient | TMBProperty::notCopied)
    TMB_ARRAY_PROPERTY(TMBVirtualUDFNode, volumeNodes, VolumeNodes, TMBProperty::transient | TMBProperty::notCopied)
    // Identity of the current arrangement: a counter that grows with every arrangement of any volume.
    TMB_PROPERTY(uint64_t, arrangementGeneration, ArrangementGeneration, TMBProperty::transient)
    // When the current arrangement was made (seconds since 1970): the image's build time.
    TMB_PROPERTY(double, arrangementTime, ArrangementTime, TMBProperty::transient)
    TMB_ARRAY_PROPERTY(TMBError, arrangementErrors, ArrangementErrors, TMBProperty::transient)
    TMB_DICTIONARY_PROPERTY(TMBVirtualUDFDirectory, volumeDirectories, VolumeDirectories)
    TMB_DICTIONARY_PROPERTY(TMBVirtualUDFGroup, volumeGroups, VolumeGroups)

    // virtualVolumeWithSourceVolume:isUDF2:sectorAlignment:excludingNodes:rootObject: a volume whose
    // file tree copies the source (directories and source files, in source order) less the nodes
    // whose full paths ("/BDMV/...") equal one of excludingNodes, ignoring case. A UDF source locks
    // the sector offsets so that its layout is kept. The root group stays empty.
    static TMBRef<TMBVirtualUDFVolume> virtualVolumeWithSourceVolume(TMBSourceVolume* sourceVolume, bool isUDF2,
                                                                     uint32_t sectorAlignment,
                                                                     const std::vector<std::string>& excludingNodes,
                                                                     const TMBTransactionObject* root);

    // A new display tree; the path dictionaries rebuilt from the roots when empty.
    void buildTransientProperties();

    // Lookups.
    TMBRef<TMBVirtualUDFDirectory> directoryForPath(const std::string& path) const;
    TMBRef<TMBVirtualUDFGroup> groupForPath(const std::string& path) const;
    TMBRef<TMBVirtualUDFNode> childForDirectoryPath(const std::string& path, const std::string& nodeName) const;
    // The whole content of a file through its byte producer; none on failure.
    static std::optional<TMBValue::Bytes> allDataFromVirtualFile(TMBVirtualUDFFile* file);
    std::optional<TMBValue::Bytes> allDataFromVirtualFileNamed(const std::string& name, const std::string& directoryPath) const;

    // Path registration (used by the checked insertion of the two trees).
    std::string addedPathForDirectory(TMBVirtualUDFDirectory* directory);
    std::string addedPathForGroup(TMBVirtualUDFGroup* group);
    void removePathForDirectory(TMBVirtualUDFDirectory* directory);
    void removePathForGroup(TMBVirtualUDFGroup* group);
    void buildPathForDirectory(TMBVirtualUDFDirectory* directory);
    void buildPathForGroup(TMBVirtualUDFGroup* group);

    // Rounds a sector number up to a multiple of the alignment.
    uint32_t alignedSector(uint32_t sector) const;

    // Lays the volume out: every entry, segment, break and amble gets its sectors; errors are listed.
    void rearrangeVolumeNodes();

    // Errors of the arrangement.
    static TMBErrorRef errorWithType(uint32_t type, const std::string& reason);
    static TMBErrorRef errorWithType(uint32_t type, const std::string& reason, const std::string& nodeName);
    static TMBErrorRef errorWithType(uint32_t type, const std::string& reason, const std::string& nodeName,
                                     uint32_t sectorStart);
    void addErrorWithType(uint32_t type, const std::string& reason);
    void addErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName);
    void addErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName, uint32_t sectorStart);
    bool hasDisasterError() const;
    uint32_t totalSectors() const;

    // The image of the volume for the current arrangement; transport-stream files are stamped with
    // the encryption flag.
    TMBRef<TMBDataProducer> dataProducerWithEncryption(bool areTransportStreamsEncrypted);
    TMBRef<TMBDataProducer> fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* fragmentByteOffset,
                                                         uint64_t* fragmentByteLength,
                                                         TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

private:
    std::string pathForNewNode(TMBVirtualUDFNode* parent, const std::string& name) const;
    void copySourceDirectory(TMBSourceDirectory* source, TMBVirtualUDFDirectory* target,
                             const std::vector<std::string>& excludingNodes);
};
