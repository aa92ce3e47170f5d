#pragma once
// A source volume read from a UDF disc or image through a driver: the volume descriptors, the
// partition (with its metadata partition), the file set and the tree of directories and files,
// each file knowing the sectors of its extents.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "TMBSourceUDFExtent.h"
#include "TMBSourceUDFFile.h"
#include "TMBSourceVolume.h"
#include "UDFDriver.h"
#include "UDFFileEntry.h"
#include "UDFPartitionMap.h"

class TMBSourceUDFVolume : public TMBSourceVolume {
    TMB_TRANSACTION_CLASS(TMBSourceUDFVolume, TMBSourceVolume)
public:
    static constexpr uint32_t anchorSector = 256;
    // Folders deeper than this are refused (a BD needs four levels).
    static constexpr uint32_t maximumDirectoryDepth = 128;
    // Directory data larger than this are refused.
    static constexpr uint64_t maximumDirectoryLength = 64 * 1024 * 1024;
    // How far back from the end of the medium the last recorded sector is looked for.
    static constexpr uint32_t maximumTrailingEmptySectors = 65536;
    // The most sectors read at once for the entries of a directory's children.
    static constexpr uint32_t maximumEntryRun = 32;

    TMB_PROPERTY_READONLY(bool, isVolumeUDF2, IsVolumeUDF2)
    TMB_PROPERTY_READONLY(uint32_t, volumeSectorLength, VolumeSectorLength)
    TMB_PROPERTY_READONLY(std::string, volumeSetIdentifier, VolumeSetIdentifier)
    TMB_ARRAY_PROPERTY(TMBSourceUDFExtent, volumeExtents, VolumeExtents, TMBProperty::nonOwning)
    TMB_PROPERTY_READONLY(uint32_t, fileSectorBase, FileSectorBase)
    TMB_PROPERTY_READONLY(uint32_t, directorySectorBase, DirectorySectorBase)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, driver, TMBProperty::transient)
    TMBRef<UDFDriver> driver() const;

    // Opens the volume the driver reads into a new volume of the root object's tree; null with an
    // error on failure. The volume keeps the driver until releaseResources.
    static TMBRef<TMBSourceUDFVolume> sourceVolumeWithDriver(const TMBRef<UDFDriver>& driver,
                                                             const TMBTransactionObject* rootObject, TMBErrorRef* error);

    TMBSourceUDFVolume* asUDFVolume() override { return this; }
    void releaseResources() override;

    // validateDescriptorTag:tagID:error: over one sector; a tag identifier of 0 checks only the
    // checksum and CRC. The error names the sector.
    static bool validateDescriptorTag(std::span<const uint8_t> sector, uint16_t tagIdentifier, uint32_t sectorNumber,
                                      TMBErrorRef* error);

private:
    struct Scan;
    // A file or extent with the sectors it starts at and covers, for ordering.
    template <class T>
    struct Placement {
        uint32_t sectorOffset;
        uint32_t sectorLength;
        TMBRef<T> object;
    };
    // A child a directory names: its name, identifier characteristics and the block of its entry.
    struct Identifier {
        std::string name;
        uint8_t characteristics;
        uint16_t partition;
        uint32_t block;
    };
    // Sectors read at once for the entries of a directory's children (room for maximumEntryRun
    // sectors, taken when first needed and not cleared: only sectors read are looked at).
    struct EntryWindow {
        uint32_t first = 0;
        uint32_t count = 0;
        std::unique_ptr<uint8_t[]> bytes;
    };
    // Where a part of an entry's data was read from: its offset in the data and its first sector.
    struct DataRun {
        std::size_t dataOffset;
        uint32_t sector;
    };

    bool initWithDriver(const TMBRef<UDFDriver>& driver, TMBErrorRef* error);
    bool readSector(uint32_t sector, std::vector<uint8_t>& buffer, TMBErrorRef* error) const;
    bool readVolumeDescriptorSequence(uint32_t location, uint32_t length, std::vector<uint8_t>& primary,
                                      std::vector<uint8_t>& partition, std::vector<uint8_t>& logical, TMBErrorRef* error);
    bool readMetadataFile(UDFPartitionMap& map, TMBErrorRef* error);
    // The virtual allocation table of a write-once medium: the entry in its last recorded sector.
    bool readVirtualAllocationTable(UDFPartitionMap& map, TMBErrorRef* error);
    // The entry at a block; none when the block lies outside its partition, cannot be read (the
    // driver's error in readError) or holds no valid entry.
    TMBRef<UDFFileEntry> readFileEntry(uint16_t partition, uint32_t block, uint32_t* absoluteSector,
                                       TMBErrorRef* readError) const;
    bool readEntryData(const UDFFileEntry& entry, uint32_t entrySector, const std::string& name, std::vector<uint8_t>& data,
                       std::vector<DataRun>& runs, TMBErrorRef* error);
    bool collectAllocationDescriptors(const UDFFileEntry& entry, const std::string& name,
                                      std::vector<UDFAllocationDescriptor>& descriptors, TMBErrorRef* error);

    // The children a directory's data name, in order, up to the first damaged identifier (false
    // with its error).
    static bool readIdentifiers(std::span<const uint8_t> data, const std::vector<DataRun>& runs,
                                std::vector<Identifier>& identifiers, TMBErrorRef* error);
    // The entry of a directory's child, as readFileEntry does, read through the window.
    TMBRef<UDFFileEntry> readChildEntry(const std::vector<Identifier>& identifiers, std::size_t index, EntryWindow& window,
                                        uint32_t* absoluteSector, TMBErrorRef* readError) const;
    TMBRef<TMBSourceDirectory> directoryWithFileEntry(const UDFFileEntry& entry, uint32_t entrySector,
                                                      const std::string& directoryName,
                                                      Scan& scan, TMBErrorRef* error);
    TMBRef<TMBSourceUDFFile> fileWithFileEntry(const UDFFileEntry& entry, const std::string& fileName,
                                               uint32_t& runningOffset, Scan& scan, TMBErrorRef* error);
    bool createExtentForFile(const std::string& fileName, uint32_t sectorOffset, uint64_t sectorLength64,
                             uint64_t byteLength, std::vector<TMBRef<TMBSourceUDFExtent>>& extents, Scan& scan,
                             TMBErrorRef* error);
    bool validateExtentForFile(const std::string& fileName, uint32_t sectorOffset, uint64_t sectorLength64,
                               TMBErrorRef* error) const;
    // The objects ordered by their placements (compareUsingSectorOffset: of files and extents).
    template <class T>
    static std::vector<TMBRef<T>> inSectorOrder(const std::vector<Placement<T>>& placements);

    TMBRef<UDFDriver> driver_;
    std::optional<UDFPartitionMap> partitionMap_;
};
