#pragma once
// Writers of the UDF 2.50 descriptors of an image: each fills one descriptor in a caller's sector
// buffer (2048 bytes, zeroed by the caller) from an image layout, checking that it fits.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TMBVirtualUDFImageLayout.h"
#include "UDFDescriptorTagFields.h"
#include "UDFExtendedAttributeFields.h"
#include "UDFFileEntryFields.h"
#include "UDFFileIdentifierDescriptorFields.h"

class TMBVirtualUDFDescriptorWriter {
public:
    static constexpr uint32_t sectorSize = 2048;
    static constexpr uint16_t descriptorVersion = 3;
    static constexpr uint32_t mainSequenceSector = 32;
    static constexpr uint32_t integritySequenceSector = 64;
    static constexpr uint32_t anchorSector = 256;
    static constexpr uint32_t sequenceSectors = 6;
    static constexpr uint64_t maximumExtentLength = 0x3FFF0000;
    static constexpr std::size_t fileEntryHeaderLength = UDFFileEntryFields::extendedFileEntry.headerLength;
    // The extended attribute header and one "*UDF FreeEASpace" attribute.
    static constexpr std::size_t extendedAttributesLength =
        UDFExtendedAttributeHeaderFields::length + UDFExtendedAttributeFields::freeSpace.end();
    static constexpr std::size_t fileIdentifierHeaderLength = UDFFileIdentifierDescriptorFields::headerLength;

    enum TagIdentifier : uint16_t {
        primaryVolume = UDFDescriptorTagFields::primaryVolumeDescriptor,
        anchorPointer = UDFDescriptorTagFields::anchorVolumeDescriptorPointer,
        implementationUseVolume = UDFDescriptorTagFields::implementationUseVolumeDescriptor,
        partition = UDFDescriptorTagFields::partitionDescriptor,
        logicalVolume = UDFDescriptorTagFields::logicalVolumeDescriptor,
        unallocatedSpace = UDFDescriptorTagFields::unallocatedSpaceDescriptor,
        terminating = UDFDescriptorTagFields::terminatingDescriptor,
        logicalVolumeIntegrity = UDFDescriptorTagFields::logicalVolumeIntegrityDescriptor,
        fileSet = UDFDescriptorTagFields::fileSetDescriptor,
        fileIdentifier = UDFDescriptorTagFields::fileIdentifierDescriptor,
        extendedAttributeHeader = UDFDescriptorTagFields::extendedAttributeHeaderDescriptor,
        extendedFileEntry = UDFDescriptorTagFields::extendedFileEntry
    };
    enum FileType : uint8_t {
        directoryType = UDFFileEntryFields::directoryType, fileType = UDFFileEntryFields::regularFileType,
        realTimeFileType = UDFFileEntryFields::realTimeFileType, metadataFileType = UDFFileEntryFields::metadataFileType,
        metadataMirrorFileType = UDFFileEntryFields::metadataMirrorFileType
    };

    // Volume structure descriptor with a standard identifier ("BEA01", "NSR03", "TEA01").
    static void writeVolumeStructureDescriptor(std::span<uint8_t> sector, const char* identifier);
    // The six descriptors of a volume descriptor sequence, sectors firstSector to firstSector + 5.
    static void writeVolumeDescriptorSequence(std::span<uint8_t> sixSectors, const TMBVirtualUDFImageLayout& layout,
                                              uint32_t firstSector);
    static void writePrimaryVolumeDescriptor(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                             uint32_t location);
    static void writeImplementationUseVolumeDescriptor(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                                       uint32_t location);
    static void writePartitionDescriptor(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                         uint32_t location);
    static void writeLogicalVolumeDescriptor(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                             uint32_t location);
    static void writeUnallocatedSpaceDescriptor(std::span<uint8_t> sector, uint32_t location);
    static void writeTerminatingDescriptor(std::span<uint8_t> sector, uint32_t location);
    static void writeAnchorVolumeDescriptorPointer(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                                   uint32_t location);
    static void writeLogicalVolumeIntegrityDescriptor(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                                      uint32_t location);
    // Metadata (or mirror) file entry at partition block location, describing the directory area
    // that starts at areaStartSector.
    static void writeMetadataFileEntry(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                       bool isMirror, uint32_t areaStartSector);
    static void writeFileSetDescriptor(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout);
    // Extended file entry of a written directory or file, tag location its metadata block.
    static void writeFileEntry(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                               const TMBVirtualUDFWrittenNode& node);
    // The identifier bytes of a directory: its parent entry, then one entry per child. The first
    // identifier lies at metadata block firstBlock.
    static std::vector<uint8_t> directoryIdentifiers(const TMBVirtualUDFImageLayout& layout,
                                                     const TMBVirtualUDFWrittenNode& directory, uint32_t firstBlock);
    // Appends one file identifier descriptor; answers its length (a multiple of 4).
    static std::size_t appendFileIdentifier(std::vector<uint8_t>& data, uint8_t characteristics, const std::string& name,
                                            uint32_t entryBlock, uint32_t uniqueID, uint32_t tagLocation);
    // Length of the file identifier descriptor of a name (the size the arrangement reserves).
    static std::size_t fileIdentifierLength(const std::string& name);

    // Long allocation extents of a file's data, each at most maximumExtentLength bytes.
    static std::vector<TMBVirtualUDFWrittenExtent> splitExtents(const std::vector<TMBVirtualUDFWrittenExtent>& extents);
    // Long allocation descriptors a file entry can hold.
    static std::size_t maximumFileExtents();
    // Number of long allocation descriptors a file's extents need.
    static std::size_t countFileExtents(const std::vector<TMBVirtualUDFWrittenExtent>& extents);

    // Metadata block of a sector of the preamble's directory area.
    static uint32_t metadataBlock(const TMBVirtualUDFImageLayout& layout, uint32_t sector);
};
