/*
 * Encodes the UDF descriptors of an image, one function per structure, from the shared image
 * layout. A function fills a field writer sized to its descriptor and passes it to
 * finishDescriptor, which copies the bytes into the caller's sector and sets the tag last, because
 * the CRC covers the finished bytes. Locations come in two numberings: volume descriptors use
 * absolute image sectors, while file structures use blocks counted from a partition's start.
 * Layout values must be final beforehand, since descriptors refer to each other's positions.
 */
#include "TMBVirtualUDFDescriptorWriter.h"

#include <algorithm>
#include <array>

#include "FreeSpace.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "UDFAnchorVolumeDescriptorPointerFields.h"
#include "UDFFieldWriter.h"
#include "UDFFileSetDescriptorFields.h"
#include "UDFImplementationUseVolumeDescriptorFields.h"
#include "UDFLogicalVolumeDescriptorFields.h"
#include "UDFLogicalVolumeIntegrityDescriptorFields.h"
#include "UDFPartitionDescriptorFields.h"
#include "UDFPartitionMapFields.h"
#include "UDFPermissions.h"
#include "UDFPrimaryVolumeDescriptorFields.h"
#include "UDFStrings.h"
#include "UDFTag.h"
#include "UDFTerminatingDescriptorFields.h"
#include "UDFTimeStamp.h"
#include "UDFUnallocatedSpaceDescriptorFields.h"
#include "UDFVolumeStructureDescriptorFields.h"

#ifndef TAMBER_VERSION
// Fallback when the build sets no version; the text becomes part of the application identifier in
// the primary volume descriptor.
#define TAMBER_VERSION "0"
#endif

namespace {

constexpr const char* writerClass = "TMBVirtualUDFDescriptorWriter";
using Tag = UDFDescriptorTagFields;
using Entry = UDFFileEntryFields;
using Entity = UDFEntityIdentifierFields;
using Identifier = UDFFileIdentifierDescriptorFields;
// Marks a value as absent: owner and group of a file entry, the metadata bitmap, and the
// application attributes.
constexpr uint32_t none = 0xFFFFFFFF;
constexpr uint8_t osClassUnix = 4;
constexpr uint8_t osIdentifierLinux = 5;
// Partition references are positions in the map table built by partitionMaps, so these two values
// must follow its order.
constexpr uint16_t metadataPartitionReference = 1;
constexpr uint16_t physicalPartitionReference = 0;
// Allocation form stored in the ICB tag flags. It must match the descriptors that follow the
// entry: short ones hold length and block, long ones also a partition reference.
constexpr uint16_t shortAllocation = 0;
constexpr uint16_t longAllocation = 1;

void requireRoom(std::span<uint8_t> sector, std::size_t length, const char* operation) {
    if (sector.size() < length)
        TMB_FAIL(writerClass, operation, TMBFormat("Invalid buffer byte limit %lu for %lu bytes", sector.size(), length));
}

// Fills the information part of the character set and leaves its type byte alone.
void writeCharacterSet(UDFFieldWriter& fields, UDFByteField field) {
    fields.fill(field, [](std::span<uint8_t> charspec) {
        const UDFByteField information = UDFCharacterSetFields::characterSetInformation;
        moveStringData(UDFOSTACompressed, charspec.subspan(information.offset, information.length));
    });
}

// The build time as every descriptor records it.
std::array<uint8_t, isoTimeStamp::byteLength> recordingTimeStamp(const TMBVirtualUDFImageLayout& layout) {
    std::array<uint8_t, isoTimeStamp::byteLength> timestamp{};
    // Uses the layout's time and offset, not the clock, so descriptors made from one layout carry
    // the same time.
    timeStampFromTimePoint(timestamp, timePointFromDate(layout.buildTime), layout.timeZoneOffsetMinutes);
    return timestamp;
}

void writeTimeStamp(UDFFieldWriter& fields, UDFByteField field, const TMBVirtualUDFImageLayout& layout) {
    fields.bytes(field, recordingTimeStamp(layout));
}

// Writes the identifier of the implementation that recorded the structure, with the operating
// system class and identifier in its suffix.
void writeDeveloperIdentifier(std::span<uint8_t> identifier) {
    ImpEntity entity(UDFDeveloperID);
    entity.OSClass = osClassUnix;
    entity.OSIdentifier = osIdentifierLinux;
    entity.implementationIdentifier(identifier);
}

void writeDeveloperIdentifier(UDFFieldWriter& fields, UDFByteField field) {
    fields.fill(field, [](std::span<uint8_t> entity) { writeDeveloperIdentifier(entity); });
}

// Like the developer identifier, but for names defined by UDF, whose suffix also carries the
// revision.
void writeUdfIdentifier(UDFFieldWriter& fields, UDFByteField field, const char* identifier, uint16_t revision) {
    UdfEntity entity(identifier, revision);
    entity.OSClass = osClassUnix;
    entity.OSIdentifier = osIdentifierLinux;
    fields.fill(field, [&](std::span<uint8_t> bytes) { entity.udfImplementationIdentifier(bytes); });
}

// Sets the identifier text only; the flags and the suffix of the entity are left as they are.
void writeEntityIdentifier(UDFFieldWriter& fields, UDFByteField field, std::string_view identifier) {
    fields.fill(field, [&](std::span<uint8_t> entity) {
        moveStringData(identifier, entity.subspan(Entity::identifier.offset, Entity::identifier.length));
    });
}

void writeDomainIdentifier(UDFFieldWriter& fields, UDFByteField field, uint16_t revision) {
    // Built in a writer of its own because the entity field offsets count from the start of the
    // entity, then copied into the descriptor as a block.
    UDFFieldWriter domain(Entity::length);
    domain.fill(Entity::identifier, [](std::span<uint8_t> identifier) { moveStringData(UDFOSTACompliant, identifier); });
    domain.number(Entity::domainUDFRevision, revision);
    // Marks the volume as write protected both by hardware and by software.
    domain.number(Entity::domainFlags, Entity::hardWriteProtect | Entity::softWriteProtect);
    fields.bytes(field, domain.take());
}

void writeApplicationIdentifier(UDFFieldWriter& fields, UDFByteField field) {
    writeEntityIdentifier(fields, field, TMBFormat("*%@ %@(%@)", "tamber", TAMBER_VERSION, "1"));
}

// Passes true for the fixed-size string form; file names pass false, because their length has a
// field of its own.
void writeDString(UDFFieldWriter& fields, UDFByteField field, const std::string& text) {
    fields.fill(field, [&](std::span<uint8_t> dString) { setOSTACompactEncodingString(text, dString, true); });
}

// The location is an absolute sector, unlike the block numbers in allocation descriptors.
void writeExtentAddress(UDFFieldWriter& fields, UDFByteField field, uint32_t length, uint32_t location) {
    fields.number(field.at(UDFExtentAddressFields::extentLength), length);
    fields.number(field.at(UDFExtentAddressFields::extentLocation), location);
}

// The block counts from the start of the referenced partition: from partitionStart for reference
// 0, from metadataStart for reference 1.
void writeLongAllocation(UDFFieldWriter& fields, UDFByteField field, uint32_t length, uint32_t block,
                         uint16_t partitionReference) {
    fields.number(field.at(UDFAllocationDescriptorFields::extentLength), length);
    fields.number(field.at(UDFAllocationDescriptorFields::longLogicalBlockNumber), block);
    fields.number(field.at(UDFAllocationDescriptorFields::longPartitionReferenceNumber), partitionReference);
}

// "%8x %@" of the packed build time and the volume identifier, at least 16 characters.
std::string volumeSetIdentifier(const TMBVirtualUDFImageLayout& layout) {
    isoTimeStamp t = isoTimeStamp::read(recordingTimeStamp(layout));
    // Packs the date and time as in FAT: 7 bits of years since 1980, 4 of month, 5 of day, 5 of
    // hour, 6 of minute and 5 of two-second steps. 2024-03-05 14:30:20 gives 0x586573CA, and
    // 14:30:21 gives the same value. Seven bits reach from 1980 to 2107.
    uint32_t packed = (static_cast<uint32_t>(t.year - 1980) << 25) + (uint32_t{t.month} << 21) + (uint32_t{t.day} << 16) +
                      (uint32_t{t.hour} << 11) + (uint32_t{t.minute} << 5) + t.second / 2;
    std::string text = TMBFormat("%8x %@", packed, layout.volumeIdentifier);
    // A volume named "AB" gives 8 + 1 + 2 = 11 characters, so 5 spaces are added.
    if (text.size() < 16) text.append(16 - text.size(), ' ');
    return text;
}

// The fields shared by every extended file entry: ICB tag, owner, times, identifiers, lengths.
struct FileEntryHeader {
    uint8_t fileType;
    // shortAllocation or longAllocation, matching the descriptors stored behind the header.
    uint16_t allocation;
    uint32_t permissions;
    uint16_t linkCount;
    uint64_t byteLength;
    // Sectors recorded for the content, not a count of allocation descriptors.
    uint64_t blocks;
    uint64_t uniqueID;
    // Bytes between the header and the allocation descriptors; a reader adds this to find the
    // descriptors, so it must be 0 when no attributes are written.
    uint32_t extendedAttributesLength;
    // Total bytes of the allocation descriptors; 0 for a file without extents.
    uint32_t descriptorsLength;
};

// Fills the fields that metadata files, directories and ordinary files have in common. The
// implementation identifier is left to the caller because metadata files use a different one, and
// writeFileEntryLengths adds the rest.
void writeFileEntryHeader(UDFFieldWriter& fields, const TMBVirtualUDFImageLayout& layout, const FileEntryHeader& entry) {
    fields.number(Entry::strategyType, Entry::strategy4);
    fields.number(Entry::maximumNumberOfEntries, 1);
    fields.number(Entry::fileType, entry.fileType);
    fields.number(Entry::ICBTagFlags, entry.allocation);
    fields.number(Entry::uid, none);
    fields.number(Entry::gid, none);
    fields.number(Entry::permissions, entry.permissions);
    fields.number(Entry::fileLinkCount, entry.linkCount);
    // Information length and object size are equal, as the entries have no additional streams.
    fields.number(Entry::informationLength, entry.byteLength);
    fields.number(Entry::objectSize, entry.byteLength);
    fields.number(Entry::logicalBlocksRecorded, entry.blocks);
    for (UDFByteField time : {Entry::accessTime, Entry::modificationTime, Entry::creationTime, Entry::attributeTime})
        writeTimeStamp(fields, time, layout);
    fields.number(Entry::checkpoint, 1);
}

// The fields of an extended file entry behind its implementation identifier.
void writeFileEntryLengths(UDFFieldWriter& fields, const FileEntryHeader& entry) {
    fields.number(Entry::uniqueID, entry.uniqueID);
    fields.number(Entry::lengthOfExtendedAttributes, entry.extendedAttributesLength);
    fields.number(Entry::lengthOfAllocationDescriptors, entry.descriptorsLength);
}

// Extended attribute header and the free-space attribute behind it (76 bytes).
void writeExtendedAttributes(UDFFieldWriter& fields, const TMBVirtualUDFImageLayout& layout, uint32_t tagLocation) {
    // The attributes begin directly behind the fixed header, which is where a reader looks for
    // them.
    constexpr std::size_t start = Entry::extendedFileEntry.headerLength;
    UDFFieldWriter header(UDFExtendedAttributeHeaderFields::length);
    // Implementation attributes start right after this header, and application attributes are
    // marked as absent.
    header.number(UDFExtendedAttributeHeaderFields::implementationAttributesLocation,
                  UDFExtendedAttributeHeaderFields::length);
    header.number(UDFExtendedAttributeHeaderFields::applicationAttributesLocation, none);
    std::vector<uint8_t> headerBytes = header.take();
    // The attribute header has a tag of its own, so it is finished as separate bytes before being
    // copied into the entry.
    setTag(headerBytes, Tag::extendedAttributeHeaderDescriptor, tagLocation, TMBVirtualUDFDescriptorWriter::descriptorVersion,
           static_cast<uint16_t>(UDFExtendedAttributeHeaderFields::length - Tag::length));
    fields.bytes({start, headerBytes.size()}, headerBytes);
    FreeSpace freeSpace(UDFFreeEASpace, layout.udfRevision);
    // Header and record together must be as long as extendedAttributesLength, since the allocation
    // descriptors are placed behind that many bytes.
    std::vector<uint8_t> record = freeSpace.implementationAttribute();
    fields.bytes({start + headerBytes.size(), record.size()}, record);
}

// Copies a descriptor's fields into its sector and fills its tag, the CRC over all its bytes.
void finishDescriptor(std::span<uint8_t> sector, UDFFieldWriter& fields, uint16_t identifier, uint32_t location,
                      const char* operation) {
    // The length has to be read and checked before take() hands the bytes over.
    requireRoom(sector, fields.length(), operation);
    std::vector<uint8_t> bytes = fields.take();
    std::copy(bytes.begin(), bytes.end(), sector.begin());
    // The tag goes in last because its CRC is computed from the bytes behind it. A 512-byte
    // descriptor with a 16-byte tag has a CRC length of 496.
    setTag(sector.subspan(0, bytes.size()), identifier, location, TMBVirtualUDFDescriptorWriter::descriptorVersion,
           static_cast<uint16_t>(bytes.size() - Tag::length));
}

}  // namespace

// Converts an absolute sector of the metadata area to its block in the metadata partition: with
// metadataStart 320, sector 323 is block 3. metadataEnd is exclusive. Callers pass sectorStart -
// 1, and for a sectorStart of 0 that wraps to the largest value, which the upper bound rejects.
uint32_t TMBVirtualUDFDescriptorWriter::metadataBlock(const TMBVirtualUDFImageLayout& layout, uint32_t sector) {
    if (sector < layout.metadataStart || sector >= layout.metadataEnd)
        TMB_FAIL(writerClass, "metadataBlock", TMBFormat("Sector %lu outside the directory area", sector));
    return sector - layout.metadataStart;
}

// Volume structure descriptors have no descriptor tag, so the bytes are copied here directly
// instead of through finishDescriptor.
void TMBVirtualUDFDescriptorWriter::writeVolumeStructureDescriptor(std::span<uint8_t> sector, const char* identifier) {
    using Structure = UDFVolumeStructureDescriptorFields;
    UDFFieldWriter fields(Structure::length);
    fields.number(Structure::structureType, 0);
    fields.fill(Structure::standardIdentifier,
                [identifier](std::span<uint8_t> standard) { setISODString(standard, identifier, false); });
    fields.number(Structure::structureVersion, 1);
    requireRoom(sector, Structure::length, "writeVolumeStructureDescriptor");
    std::vector<uint8_t> bytes = fields.take();
    std::copy(bytes.begin(), bytes.end(), sector.begin());
}

// Writes a complete sequence, main or reserve. The two differ in the locations stored in the tags,
// which start at firstSector and rise by one per sector; the terminating descriptor in the sixth
// sector ends the sequence.
void TMBVirtualUDFDescriptorWriter::writeVolumeDescriptorSequence(std::span<uint8_t> sixSectors,
                                                                  const TMBVirtualUDFImageLayout& layout,
                                                                  uint32_t firstSector) {
    requireRoom(sixSectors, sequenceSectors * sectorSize, "writeVolumeDescriptorSequence");
    auto sector = [&](uint32_t i) { return sixSectors.subspan(i * sectorSize, sectorSize); };
    writePrimaryVolumeDescriptor(sector(0), layout, firstSector);
    writeImplementationUseVolumeDescriptor(sector(1), layout, firstSector + 1);
    writePartitionDescriptor(sector(2), layout, firstSector + 2);
    writeLogicalVolumeDescriptor(sector(3), layout, firstSector + 3);
    writeUnallocatedSpaceDescriptor(sector(4), firstSector + 4);
    writeTerminatingDescriptor(sector(5), firstSector + 5);
}

void TMBVirtualUDFDescriptorWriter::writePrimaryVolumeDescriptor(std::span<uint8_t> sector,
                                                                 const TMBVirtualUDFImageLayout& layout,
                                                                 uint32_t location) {
    using Primary = UDFPrimaryVolumeDescriptorFields;
    UDFFieldWriter fields(Primary::length);
    fields.number(Primary::volumeDescriptorSequenceNumber, 0);
    fields.number(Primary::primaryVolumeDescriptorNumber, 0);
    writeDString(fields, Primary::volumeIdentifier, layout.volumeIdentifier);
    // The image is volume 1 of a set of one.
    fields.number(Primary::volumeSequenceNumber, 1);
    fields.number(Primary::maximumVolumeSequenceNumber, 1);
    fields.number(Primary::interchangeLevel, 2);
    fields.number(Primary::maximumInterchangeLevel, 2);
    // The character set lists are bit masks; 1 selects character set 0 alone.
    fields.number(Primary::characterSetList, 1);
    fields.number(Primary::maximumCharacterSetList, 1);
    // Combines the build time with the volume name, so images of the same name built at different
    // times get different set identifiers.
    writeDString(fields, Primary::volumeSetIdentifier, volumeSetIdentifier(layout));
    writeCharacterSet(fields, Primary::descriptorCharacterSet);
    writeCharacterSet(fields, Primary::explanatoryCharacterSet);
    writeApplicationIdentifier(fields, Primary::applicationIdentifier);
    writeTimeStamp(fields, Primary::recordingDateAndTime, layout);
    writeDeveloperIdentifier(fields, Primary::implementationIdentifier);
    finishDescriptor(sector, fields, Tag::primaryVolumeDescriptor, location, "writePrimaryVolumeDescriptor");
}

void TMBVirtualUDFDescriptorWriter::writeImplementationUseVolumeDescriptor(std::span<uint8_t> sector,
                                                                           const TMBVirtualUDFImageLayout& layout,
                                                                           uint32_t location) {
    using ImplementationUse = UDFImplementationUseVolumeDescriptorFields;
    UDFFieldWriter fields(ImplementationUse::length);
    fields.number(ImplementationUse::volumeDescriptorSequenceNumber, 1);
    writeUdfIdentifier(fields, ImplementationUse::implementationIdentifier, UDFLVInfo, layout.udfRevision);
    writeCharacterSet(fields, ImplementationUse::logicalVolumeInformationCharacterSet);
    // Repeats the name that the logical volume descriptor and the file set also record; they read
    // the same layout field and so stay equal.
    writeDString(fields, ImplementationUse::logicalVolumeIdentifier, layout.volumeIdentifier);
    writeDeveloperIdentifier(fields, ImplementationUse::informationImplementationIdentifier);
    finishDescriptor(sector, fields, Tag::implementationUseVolumeDescriptor, location,
                     "writeImplementationUseVolumeDescriptor");
}

void TMBVirtualUDFDescriptorWriter::writePartitionDescriptor(std::span<uint8_t> sector,
                                                             const TMBVirtualUDFImageLayout& layout,
                                                             uint32_t location) {
    using Partition = UDFPartitionDescriptorFields;
    UDFFieldWriter fields(Partition::length);
    fields.number(Partition::volumeDescriptorSequenceNumber, 2);
    fields.number(Partition::partitionFlags, Partition::allocatedFlag);
    // Both partition maps refer to this number, so it must change together with them.
    fields.number(Partition::partitionNumber, 0);
    // Names the same standard as the recognition descriptor in sector 17 of the preamble.
    writeEntityIdentifier(fields, Partition::partitionContents, UDFNSR03);
    fields.number(Partition::accessType, Partition::readOnlyAccess);
    // An absolute sector. Blocks of the physical partition count from here, including the extents
    // of files and the positions of both metadata file entries.
    fields.number(Partition::partitionStartingLocation, layout.partitionStart);
    fields.number(Partition::partitionLength, layout.partitionLength());
    writeDeveloperIdentifier(fields, Partition::implementationIdentifier);
    finishDescriptor(sector, fields, Tag::partitionDescriptor, location, "writePartitionDescriptor");
}

namespace {

// The physical partition (reference 0) and the metadata partition (reference 1) inside it.
std::vector<uint8_t> partitionMaps(const TMBVirtualUDFImageLayout& layout) {
    using Map = UDFPartitionMapFields;
    // The order of the two maps defines the partition references: first physical, then metadata.
    UDFFieldWriter physical(Map::type1Length);
    physical.number(Map::partitionMapType, Map::type1);
    physical.number(Map::partitionMapLength, Map::type1Length);
    physical.number(Map::type1VolumeSequenceNumber, 1);
    physical.number(Map::type1PartitionNumber, 0);
    UDFFieldWriter metadata(Map::type2Length);
    metadata.number(Map::partitionMapType, Map::type2);
    metadata.number(Map::partitionMapLength, Map::type2Length);
    writeUdfIdentifier(metadata, Map::partitionTypeIdentifier, UDFMetadata, layout.udfRevision);
    metadata.number(Map::volumeSequenceNumber, 1);
    // The metadata partition has no partition descriptor of its own; it lives inside partition 0.
    metadata.number(Map::partitionNumber, 0);
    // Block 0, because makeUDFPreamble puts the main metadata file entry in the first sector of
    // the partition.
    metadata.number(Map::metadataFileLocation, 0);
    // Relative to the partition: with partitionStart 288 and mirrorEntrySector 10,016 the block is
    // 9728.
    metadata.number(Map::metadataMirrorFileLocation, layout.mirrorEntrySector - layout.partitionStart);
    metadata.number(Map::metadataBitmapFileLocation, none);
    // The area is one contiguous piece, so the allocation unit is its full size.
    metadata.number(Map::allocationUnitSize, layout.metadataSectors());
    // The field has 16 bits, so sectorAlignment must not exceed 65,535.
    metadata.number(Map::alignmentUnitSize, static_cast<uint16_t>(layout.sectorAlignment));
    // Tells readers that the mirror file has its own copy of the metadata instead of sharing the
    // main one's sectors.
    metadata.number(Map::metadataFlags, Map::duplicateMetadataFlag);
    std::vector<uint8_t> maps = physical.take();
    std::vector<uint8_t> second = metadata.take();
    maps.insert(maps.end(), second.begin(), second.end());
    return maps;
}

}  // namespace

void TMBVirtualUDFDescriptorWriter::writeLogicalVolumeDescriptor(std::span<uint8_t> sector,
                                                                 const TMBVirtualUDFImageLayout& layout,
                                                                 uint32_t location) {
    using Logical = UDFLogicalVolumeDescriptorFields;
    const std::vector<uint8_t> maps = partitionMaps(layout);
    // The maps have a variable size and end the descriptor, so they are built first and their size
    // determines the length.
    UDFFieldWriter fields(Logical::partitionMaps + maps.size());
    fields.number(Logical::volumeDescriptorSequenceNumber, 3);
    writeCharacterSet(fields, Logical::descriptorCharacterSet);
    writeDString(fields, Logical::logicalVolumeIdentifier, layout.volumeIdentifier);
    fields.number(Logical::logicalBlockSize, sectorSize);
    writeDomainIdentifier(fields, Logical::domainIdentifier, layout.udfRevision);
    // Two sectors starting at block 0 of the metadata partition: the file set descriptor and the
    // terminating descriptor that writeDirectoryArea puts behind it.
    writeLongAllocation(fields, Logical::fileSetDescriptorLocation, 2 * sectorSize, 0, metadataPartitionReference);
    fields.number(Logical::mapTableLength, static_cast<uint32_t>(maps.size()));
    // Must equal the number of maps that partitionMaps returns.
    fields.number(Logical::numberOfPartitionMaps, 2);
    writeDeveloperIdentifier(fields, Logical::implementationIdentifier);
    // Covers the integrity descriptor and the terminating descriptor in the sector behind it.
    writeExtentAddress(fields, Logical::integritySequenceExtent, 2 * sectorSize, integritySequenceSector);
    fields.bytes({Logical::partitionMaps, maps.size()}, maps);
    finishDescriptor(sector, fields, Tag::logicalVolumeDescriptor, location, "writeLogicalVolumeDescriptor");
}

void TMBVirtualUDFDescriptorWriter::writeUnallocatedSpaceDescriptor(std::span<uint8_t> sector, uint32_t location) {
    using Unallocated = UDFUnallocatedSpaceDescriptorFields;
    UDFFieldWriter fields(Unallocated::headerLength);
    fields.number(Unallocated::volumeDescriptorSequenceNumber, 4);
    // The list stays empty, so the descriptor consists of its header alone.
    fields.number(Unallocated::numberOfAllocationDescriptors, 0);
    finishDescriptor(sector, fields, Tag::unallocatedSpaceDescriptor, location, "writeUnallocatedSpaceDescriptor");
}

// The tag is the whole content. The location uses the numbering of the surrounding structure: an
// absolute sector in volume sequences, block 1 in the metadata area.
void TMBVirtualUDFDescriptorWriter::writeTerminatingDescriptor(std::span<uint8_t> sector, uint32_t location) {
    UDFFieldWriter fields(UDFTerminatingDescriptorFields::length);
    finishDescriptor(sector, fields, Tag::terminatingDescriptor, location, "writeTerminatingDescriptor");
}

void TMBVirtualUDFDescriptorWriter::writeAnchorVolumeDescriptorPointer(std::span<uint8_t> sector,
                                                                       const TMBVirtualUDFImageLayout& layout,
                                                                       uint32_t location) {
    using Anchor = UDFAnchorVolumeDescriptorPointerFields;
    UDFFieldWriter fields(Anchor::length);
    // The extents span sixteen sectors although six are written; a reader stops at the terminating
    // descriptor. The anchors share these two extents and differ in their own location.
    writeExtentAddress(fields, Anchor::mainVolumeDescriptorSequenceExtent, 16 * sectorSize, mainSequenceSector);
    writeExtentAddress(fields, Anchor::reserveVolumeDescriptorSequenceExtent, 16 * sectorSize,
                       layout.reserveSequenceStart());
    finishDescriptor(sector, fields, Tag::anchorVolumeDescriptorPointer, location, "writeAnchorVolumeDescriptorPointer");
}

void TMBVirtualUDFDescriptorWriter::writeLogicalVolumeIntegrityDescriptor(std::span<uint8_t> sector,
                                                                          const TMBVirtualUDFImageLayout& layout,
                                                                          uint32_t location) {
    using Integrity = UDFLogicalVolumeIntegrityDescriptorFields;
    constexpr uint32_t partitions = 2;
    // The implementation use area lies behind the free space and size tables, so its offset
    // depends on the number of partitions.
    constexpr std::size_t use = Integrity::implementationUse(partitions);
    UDFFieldWriter fields(use + Integrity::useLength);
    writeTimeStamp(fields, Integrity::recordingDateAndTime, layout);
    // Closed integrity states that the volume was completely written.
    fields.number(Integrity::integrityType, Integrity::closeIntegrity);
    // The next ID to give out, one above the highest used in the tree.
    fields.number(Integrity::uniqueID, layout.nextUniqueID);
    fields.number(Integrity::numberOfPartitions, partitions);
    fields.number(Integrity::lengthOfImplementationUse, Integrity::useLength);
    // Free space and size tables follow the order of the partition maps: index 0 is the physical
    // partition, index 1 the metadata partition. Neither has free space left.
    fields.number(Integrity::freeSpace(0), 0);
    fields.number(Integrity::freeSpace(1), 0);
    fields.number(Integrity::size(partitions, 0), layout.partitionLength());
    fields.number(Integrity::size(partitions, 1), layout.metadataSectors());
    // The offsets of the use fields count from the start of the implementation use area, so they
    // are resolved against it.
    writeDeveloperIdentifier(fields, UDFByteField{use, Integrity::useLength}.at(Integrity::useImplementationIdentifier));
    fields.number(UDFByteField{use, Integrity::useLength}.at(Integrity::useNumberOfFiles), layout.fileCount);
    // Includes the root, which addWrittenDirectory counts like other directories.
    fields.number(UDFByteField{use, Integrity::useLength}.at(Integrity::useNumberOfDirectories), layout.directoryCount);
    fields.number(UDFByteField{use, Integrity::useLength}.at(Integrity::useMinimumUDFReadRevision), layout.udfRevision);
    fields.number(UDFByteField{use, Integrity::useLength}.at(Integrity::useMinimumUDFWriteRevision), layout.udfRevision);
    fields.number(UDFByteField{use, Integrity::useLength}.at(Integrity::useMaximumUDFWriteRevision), layout.udfRevision);
    finishDescriptor(sector, fields, Tag::logicalVolumeIntegrityDescriptor, location,
                     "writeLogicalVolumeIntegrityDescriptor");
}

void TMBVirtualUDFDescriptorWriter::writeMetadataFileEntry(std::span<uint8_t> sector,
                                                           const TMBVirtualUDFImageLayout& layout, bool isMirror,
                                                           uint32_t areaStartSector) {
    constexpr std::size_t descriptors = Entry::extendedFileEntry.headerLength;
    // The entry's own sector differs from areaStartSector, where the metadata it describes begins.
    uint32_t entrySector = isMirror ? layout.mirrorEntrySector : layout.partitionStart;
    uint64_t areaBytes = uint64_t{layout.metadataSectors()} * sectorSize;
    // Permissions, link count, unique ID and attribute length are 0: the metadata files appear in
    // no directory and carry no extended attributes.
    const FileEntryHeader entry{isMirror ? metadataMirrorFileType : metadataFileType, shortAllocation, 0, 0, areaBytes,
                                layout.metadataSectors(), 0, 0, UDFAllocationDescriptorFields::shortLength};
    UDFFieldWriter fields(descriptors + UDFAllocationDescriptorFields::shortLength);
    writeFileEntryHeader(fields, layout, entry);
    // The metadata files are identified by the UDF metadata name instead of the developer
    // identifier that other entries use.
    fields.fill(Entry::implementationIdentifier,
                [](std::span<uint8_t> identifier) { UdfEntity(UDFMetadata, 0).udfImplementationIdentifier(identifier); });
    writeFileEntryLengths(fields, entry);
    const UDFByteField area{descriptors, UDFAllocationDescriptorFields::shortLength};
    fields.number(area.at(UDFAllocationDescriptorFields::extentLength), static_cast<uint32_t>(areaBytes));
    // A short descriptor names no partition, so its block counts in the partition that holds the
    // entry. This entry lies in the physical partition, hence the distance from partitionStart.
    fields.number(area.at(UDFAllocationDescriptorFields::shortExtentPosition), areaStartSector - layout.partitionStart);
    finishDescriptor(sector, fields, extendedFileEntry, entrySector - layout.partitionStart, "writeMetadataFileEntry");
}

void TMBVirtualUDFDescriptorWriter::writeFileSetDescriptor(std::span<uint8_t> sector,
                                                           const TMBVirtualUDFImageLayout& layout) {
    using FileSet = UDFFileSetDescriptorFields;
    // The root directory is nodes[0], which is read below.
    if (layout.nodes.empty()) TMB_FAIL(writerClass, "writeFileSetDescriptor", "Image layout without root directory");
    UDFFieldWriter fields(FileSet::length);
    writeTimeStamp(fields, FileSet::recordingDateAndTime, layout);
    fields.number(FileSet::interchangeLevel, 3);
    fields.number(FileSet::maximumInterchangeLevel, 3);
    fields.number(FileSet::characterSetList, 1);
    fields.number(FileSet::maximumCharacterSetList, 1);
    writeCharacterSet(fields, FileSet::logicalVolumeIdentifierCharacterSet);
    writeDString(fields, FileSet::logicalVolumeIdentifier, layout.volumeIdentifier);
    writeCharacterSet(fields, FileSet::fileSetCharacterSet);
    writeDString(fields, FileSet::fileSetIdentifier, layout.volumeIdentifier);
    // The root's entry stands in the sector before its identifiers, hence sectorStart - 1.
    writeLongAllocation(fields, FileSet::rootDirectoryICB, sectorSize,
                        metadataBlock(layout, layout.nodes[0].sectorStart - 1), metadataPartitionReference);
    writeDomainIdentifier(fields, FileSet::domainIdentifier, layout.udfRevision);
    // Location 0 is the block within the metadata partition; it is the same in the mirror.
    finishDescriptor(sector, fields, fileSet, 0, "writeFileSetDescriptor");
}

std::size_t TMBVirtualUDFDescriptorWriter::maximumFileExtents() {
    // Counts long descriptors of 16 bytes behind the header and attributes of one sector, and
    // allows half of them, rounded up. With 2048-byte sectors, a 216-byte header and 76 bytes of
    // attributes, 109 fit and 55 are allowed.
    std::size_t fit = (sectorSize - fileEntryHeaderLength - extendedAttributesLength) / 16;
    return (fit + 1) / 2;
}

// Cuts extents into pieces that one allocation descriptor can express. Were the maximum 4096 bytes
// with 2048-byte sectors, 10,000 bytes at sector 100 would become 4096 at 100, 4096 at 102 and
// 1808 at 104. An empty extent yields nothing.
std::vector<TMBVirtualUDFWrittenExtent> TMBVirtualUDFDescriptorWriter::splitExtents(
    const std::vector<TMBVirtualUDFWrittenExtent>& extents) {
    std::vector<TMBVirtualUDFWrittenExtent> split;
    for (const auto& extent : extents) {
        uint64_t remaining = extent.byteLength;
        uint32_t start = extent.sectorStart;
        while (remaining > 0) {
            uint64_t length = std::min(remaining, maximumExtentLength);
            split.push_back({start, length});
            // The maximum must be a whole number of sectors; otherwise this rounding would skip
            // bytes between two pieces.
            start += static_cast<uint32_t>((length + sectorSize - 1) / sectorSize);
            remaining -= length;
        }
    }
    return split;
}

// Gives the number of pieces splitExtents would make without building them, so both must use the
// same maximum. Rounding applies per extent, since pieces of different extents are not merged.
std::size_t TMBVirtualUDFDescriptorWriter::countFileExtents(const std::vector<TMBVirtualUDFWrittenExtent>& extents) {
    std::size_t count = 0;
    for (const auto& extent : extents) count += (extent.byteLength + maximumExtentLength - 1) / maximumExtentLength;
    return count;
}

// Writes the entry of a directory or file: fixed header, extended attributes, then the allocation
// descriptors. These are collected in area first, because their total size is needed both for the
// header and for the length of the descriptor.
void TMBVirtualUDFDescriptorWriter::writeFileEntry(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                                   const TMBVirtualUDFWrittenNode& node) {
    constexpr std::size_t descriptors = fileEntryHeaderLength + extendedAttributesLength;
    const uint32_t location = metadataBlock(layout, node.sectorStart - 1);
    std::vector<uint8_t> area;
    FileEntryHeader entry;
    if (node.isDirectory) {
        // One link from the parent plus one for each subdirectory, whose parent identifier points
        // back here. Three children of which two are directories give 3.
        uint16_t linkCount = 1;
        for (std::size_t child : node.children)
            if (layout.nodes.at(child).isDirectory) ++linkCount;
        UDFFieldWriter shortDescriptor(UDFAllocationDescriptorFields::shortLength);
        shortDescriptor.number(UDFAllocationDescriptorFields::extentLength, static_cast<uint32_t>(node.byteLength));
        // The identifiers lie in the metadata partition like this entry, so a short descriptor
        // suffices and its block counts from metadataStart.
        shortDescriptor.number(UDFAllocationDescriptorFields::shortExtentPosition, metadataBlock(layout, node.sectorStart));
        area = shortDescriptor.take();
        entry = {directoryType, shortAllocation, UDFDirectoryPermissions, linkCount, node.byteLength, node.sectorLength,
                 node.uniqueID, extendedAttributesLength, static_cast<uint32_t>(area.size())};
    } else {
        std::vector<TMBVirtualUDFWrittenExtent> extents = splitExtents(node.extents);
        // Tested after splitting, because one large extent can turn into several descriptors.
        if (extents.size() > maximumFileExtents())
            TMB_FAIL(writerClass, "writeFileEntry", "Too many file extents");
        for (const TMBVirtualUDFWrittenExtent& extent : extents) {
            // The block below is an unsigned difference, which would wrap for a sector before the
            // partition.
            if (extent.sectorStart < layout.partitionStart)
                TMB_FAIL(writerClass, "writeFileEntry", "File extent before the partition");
            UDFFieldWriter longDescriptor(UDFAllocationDescriptorFields::longLength);
            // Long descriptors are needed because the entry lies in the metadata partition and the
            // content in the physical one, so the partition must be named.
            writeLongAllocation(longDescriptor, {0, UDFAllocationDescriptorFields::longLength},
                                static_cast<uint32_t>(extent.byteLength), extent.sectorStart - layout.partitionStart,
                                physicalPartitionReference);
            std::vector<uint8_t> bytes = longDescriptor.take();
            area.insert(area.end(), bytes.begin(), bytes.end());
        }
        // Transport streams get the real-time file type. A file without extents is written with an
        // empty area and a descriptor length of 0.
        entry = {node.isTransportStream ? realTimeFileType : fileType, longAllocation, UDFFilePermissions, 1,
                 node.byteLength, node.sectorLength, node.uniqueID, extendedAttributesLength,
                 static_cast<uint32_t>(area.size())};
    }
    UDFFieldWriter fields(descriptors + area.size());
    writeFileEntryHeader(fields, layout, entry);
    writeDeveloperIdentifier(fields, Entry::implementationIdentifier);
    writeFileEntryLengths(fields, entry);
    // Fills the gap between header and descriptors, whose size was already counted in descriptors.
    writeExtendedAttributes(fields, layout, location);
    fields.bytes({descriptors, area.size()}, area);
    finishDescriptor(sector, fields, extendedFileEntry, location, "writeFileEntry");
}

// Gives the padded size of one directory record. With the 38-byte header of ECMA-167 and padding
// to 4 bytes, "AB.TXT" encodes to 7 bytes, so 45 becomes 48. Names are limited to 255 encoded
// bytes because their length is stored in one byte.
std::size_t TMBVirtualUDFDescriptorWriter::fileIdentifierLength(const std::string& name) {
    std::size_t nameLength = measureOSTACompactEncodingString(name, 255, false);
    return Identifier::paddedLength(0, nameLength);
}

std::size_t TMBVirtualUDFDescriptorWriter::appendFileIdentifier(std::vector<uint8_t>& data, uint8_t characteristics,
                                                                const std::string& name, uint32_t entryBlock,
                                                                uint32_t uniqueID, uint32_t tagLocation) {
    const std::size_t length = fileIdentifierLength(name);
    std::vector<uint8_t> nameBytes(255, 0);
    // Shrunk to the encoded size, which must match what fileIdentifierLength measured for the
    // record.
    nameBytes.resize(setOSTACompactEncodingString(name, nameBytes, false));
    UDFFieldWriter fields(length);
    fields.number(Identifier::fileVersionNumber, 1);
    fields.number(Identifier::fileCharacteristics, characteristics);
    fields.number(Identifier::lengthOfFileIdentifier, static_cast<uint8_t>(nameBytes.size()));
    // Points to the child's file entry, not to its content; entries lie in the metadata partition
    // for files as well.
    writeLongAllocation(fields, Identifier::ICB, sectorSize, entryBlock, metadataPartitionReference);
    fields.number(Identifier::ICBUniqueID, uniqueID);
    fields.number(Identifier::lengthOfImplementationUse, 0);
    fields.bytes({Identifier::headerLength, nameBytes.size()}, nameBytes);
    std::vector<uint8_t> bytes = fields.take();
    // The CRC covers the padding too, since it runs to the padded length.
    setTag(bytes, fileIdentifier, tagLocation, descriptorVersion, static_cast<uint16_t>(length - Tag::length));
    data.insert(data.end(), bytes.begin(), bytes.end());
    return length;
}

// Builds the content of a directory: the parent identifier first, then the children in layout
// order. Records follow each other without regard to sector limits, so one may begin in a block
// and end in the next.
std::vector<uint8_t> TMBVirtualUDFDescriptorWriter::directoryIdentifiers(const TMBVirtualUDFImageLayout& layout,
                                                                         const TMBVirtualUDFWrittenNode& directory,
                                                                         uint32_t firstBlock) {
    constexpr uint8_t directoryBit = Identifier::directoryCharacteristic, parentBit = Identifier::parentCharacteristic;
    std::vector<uint8_t> data;
    // Gives the block in which the next record starts. With firstBlock 3 and 2048-byte sectors, a
    // 48-byte record at offset 2040 is tagged 3, and the one after it, at 2088, is tagged 4. It is
    // evaluated before the append changes data.
    auto blockOfNext = [&] { return firstBlock + static_cast<uint32_t>(data.size() / sectorSize); };
    const TMBVirtualUDFWrittenNode& parent = layout.nodes.at(directory.parent);
    // The parent record has an empty name and is recognised by its parent bit. For the root it
    // refers to the root itself, with unique ID 0.
    appendFileIdentifier(data, directoryBit | parentBit, std::string(), metadataBlock(layout, parent.sectorStart - 1),
                         parent.uniqueID, blockOfNext());
    for (std::size_t index : directory.children) {
        const TMBVirtualUDFWrittenNode& child = layout.nodes.at(index);
        appendFileIdentifier(data, child.isDirectory ? directoryBit : 0, child.name,
                             metadataBlock(layout, child.sectorStart - 1), child.uniqueID, blockOfNext());
    }
    return data;
}
