/*
 * Fills caller-supplied sectors with the UDF descriptors of a planned image: volume structure,
 * descriptor sequence, anchor, integrity, metadata files, file set, file entries and directory
 * records. The sizes and positions come from a finished TMBVirtualUDFImageLayout; nothing is
 * placed here, sector numbers are only converted to partition or metadata blocks. A tagged
 * descriptor is built by checking the buffer, writing its fields and setting the tag last. The
 * writers do not clear the buffer, so bytes they skip read as zero only if the caller zeroed the
 * sector beforehand. Directory records are the exception and grow a vector of their own.
 */
#include "TMBVirtualUDFDescriptorWriter.h"

#include <algorithm>
#include <cstring>

#include "FreeSpace.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "UDFLittleEndian.h"
#include "UDFPermissions.h"
#include "UDFStrings.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

#ifndef TAMBER_VERSION
// The build may define the version; without it the application identifier still compiles and
// carries "0".
#define TAMBER_VERSION "0"
#endif

namespace {

constexpr const char* writerClass = "TMBVirtualUDFDescriptorWriter";
// All ones stands for "none": no owner or group in a file entry, no application attributes, no
// metadata bitmap.
constexpr uint32_t none = 0xFFFFFFFF;
constexpr uint8_t osClassUnix = 4;
constexpr uint8_t osIdentifierLinux = 5;
// Partition references are indexes into the partition maps of writeLogicalVolumeDescriptor, where
// the physical map comes first and the metadata map second. Reordering the maps means changing
// these two values as well.
constexpr uint16_t metadataPartitionReference = 1;
constexpr uint16_t physicalPartitionReference = 0;
// The allocation kind goes into the flags of the ICB tag and tells a reader how to step through
// the descriptors: 8 bytes each for short ones, 16 for long ones. It has to agree with what is
// written behind the header.
constexpr uint16_t shortAllocation = 0;
constexpr uint16_t longAllocation = 1;

// Checks that the buffer holds the whole descriptor before a field is written; the fixed offsets
// used afterwards have no checks of their own, so length must cover the last of them.
uint8_t* fieldsOf(std::span<uint8_t> sector, std::size_t length, const char* operation) {
    if (sector.size() < length)
        TMB_FAIL(writerClass, operation, TMBFormat("Invalid buffer byte limit %lu for %lu bytes", sector.size(), length));
    return sector.data();
}

void writeCharacterSet(uint8_t* p) {
    p[0] = 0;
    moveStringData(UDFOSTACompressed, p + 1, 63);
}

void writeTimeStamp(uint8_t* p, const TMBVirtualUDFImageLayout& layout) {
    timeStampFromDateAtOffset(p, layout.buildTime, layout.timeZoneOffsetMinutes);
}

void writeDeveloperIdentifier(uint8_t* p) {
    ImpEntity entity(UDFDeveloperID);
    entity.OSClass = osClassUnix;
    entity.OSIdentifier = osIdentifierLinux;
    entity.implementationIdentifier(p);
}

void writeUdfIdentifier(uint8_t* p, const char* identifier, uint16_t revision) {
    UdfEntity entity(identifier, revision);
    entity.OSClass = osClassUnix;
    entity.OSIdentifier = osIdentifierLinux;
    entity.udfImplementationIdentifier(p);
}

void writeDomainIdentifier(uint8_t* p, uint16_t revision) {
    std::memset(p, 0, 32);
    moveStringData(UDFOSTACompliant, p + 1, 23);
    UDFPutU16(p + 24, revision);
    p[26] = 3;  // hard and soft write protect
}

void writeApplicationIdentifier(uint8_t* p) {
    std::memset(p, 0, 32);
    moveStringData(TMBFormat("*%@ %@(%@)", "tamber", TAMBER_VERSION, "1"), p + 1, 23);
}

// Clears the whole field first, so a text shorter than the field leaves no old bytes behind it.
void writeDString(uint8_t* p, std::size_t size, const std::string& text) {
    std::memset(p, 0, size);
    setOSTACompactEncodingString(text, p, size, true);
}

// Writes only the first 10 of the 16 bytes of a long descriptor. The last six are left as they
// were, which appendFileIdentifier uses to put a unique ID there.
void writeLongAllocation(uint8_t* p, uint32_t length, uint32_t block, uint16_t partitionReference) {
    UDFPutU32(p, length);
    UDFPutU32(p + 4, block);
    UDFPutU16(p + 8, partitionReference);
}

// "%8x %@" of the packed build time and the volume identifier, at least 16 characters.
std::string volumeSetIdentifier(const TMBVirtualUDFImageLayout& layout) {
    // Writing the time stamp and reading it back yields the calendar fields exactly as the
    // descriptors record them, time zone offset included.
    uint8_t ts[12];
    writeTimeStamp(ts, layout);
    isoTimeStamp t = isoTimeStamp::read(ts);
    // Packs the date and time into 32 bits, with seconds halved to fit five bits. A time of
    // 12:30:20 fills the low half with (12 << 11) + (30 << 5) + 10 = 0x63CA. The year has seven
    // bits counted from 1980, enough up to 2107.
    uint32_t packed = (static_cast<uint32_t>(t.year - 1980) << 25) + (uint32_t{t.month} << 21) + (uint32_t{t.day} << 16) +
                      (uint32_t{t.hour} << 11) + (uint32_t{t.minute} << 5) + t.second / 2;
    std::string text = TMBFormat("%8x %@", packed, layout.volumeIdentifier);
    // Eight digits and a space take nine characters, so a volume identifier shorter than seven is
    // padded with spaces.
    if (text.size() < 16) text.append(16 - text.size(), ' ');
    return text;
}

// The fields shared by every extended file entry: ICB tag, owner, times, identifiers, lengths.
void writeFileEntryHeader(uint8_t* p, const TMBVirtualUDFImageLayout& layout, uint8_t fileType, uint16_t allocation,
                          uint32_t permissions, uint16_t linkCount, uint64_t byteLength, uint64_t blocks,
                          uint64_t uniqueID, uint32_t extendedAttributesLength, uint32_t descriptorsLength) {
    // The offsets are those of an extended file entry and match extendedFileEntryLayout in
    // UDFFileEntry.cpp. The implementation identifier at 168 and the tag are left to the caller.
    UDFPutU16(p + 20, 4);  // strategy type
    UDFPutU16(p + 24, 1);  // maximum number of entries
    p[27] = fileType;
    UDFPutU16(p + 34, allocation);
    UDFPutU32(p + 36, none);
    UDFPutU32(p + 40, none);
    UDFPutU32(p + 44, permissions);
    UDFPutU16(p + 48, linkCount);
    // The length is recorded twice, as information length and as object size; the two are equal
    // because the entries have no separate streams.
    UDFPutU64(p + 56, byteLength);
    UDFPutU64(p + 64, byteLength);
    UDFPutU64(p + 72, blocks);
    // Access, modification, creation and attribute time all receive the build time of the image.
    for (std::size_t offset : {80u, 92u, 104u, 116u}) writeTimeStamp(p + offset, layout);
    UDFPutU32(p + 128, 1);  // checkpoint
    UDFPutU64(p + 200, uniqueID);
    UDFPutU32(p + 208, extendedAttributesLength);
    UDFPutU32(p + 212, descriptorsLength);
}

// Extended attribute header and the free-space attribute behind it (76 bytes).
void writeExtendedAttributes(uint8_t* p, const TMBVirtualUDFImageLayout& layout, uint32_t tagLocation) {
    // The implementation attributes begin at byte 24, directly behind this header, and there are
    // no application attributes. The tag covers 24 - 16 = 8 bytes of body, and its location is
    // that of the file entry which contains the attributes.
    UDFPutU32(p + 16, 24);
    UDFPutU32(p + 20, none);
    setTag(std::span<uint8_t>(p, 24), TMBVirtualUDFDescriptorWriter::extendedAttributeHeader, tagLocation,
           TMBVirtualUDFDescriptorWriter::descriptorVersion, 8);
    FreeSpace freeSpace(UDFFreeEASpace, layout.udfRevision);
    std::vector<uint8_t> record = freeSpace.implementationAttribute();
    std::copy(record.begin(), record.end(), p + 24);
}

// Has to be the last step of a descriptor, since the tag's CRC covers the bytes behind it; a field
// changed afterwards would make the descriptor invalid. The body length excludes the tag, so a
// 512-byte descriptor passes 496.
void finishDescriptor(std::span<uint8_t> sector, uint16_t identifier, uint32_t location, std::size_t length) {
    setTag(sector.subspan(0, length), identifier, location, TMBVirtualUDFDescriptorWriter::descriptorVersion,
           static_cast<uint16_t>(length - UDFTagLength));
}

}  // namespace

// Turns an absolute sector into a block of the metadata partition, the numbering used for file
// entries and directories. With metadataStart at 320, sector 325 is block 5. The end is exclusive,
// and a sector outside the area fails instead of wrapping to a huge block number.
uint32_t TMBVirtualUDFDescriptorWriter::metadataBlock(const TMBVirtualUDFImageLayout& layout, uint32_t sector) {
    if (sector < layout.metadataStart || sector >= layout.metadataEnd)
        TMB_FAIL(writerClass, "metadataBlock", TMBFormat("Sector %lu outside the directory area", sector));
    return sector - layout.metadataStart;
}

// These descriptors come before the tagged ones in a volume and have no tag: a type byte, five
// identifier characters and a version byte are all that is written.
void TMBVirtualUDFDescriptorWriter::writeVolumeStructureDescriptor(std::span<uint8_t> sector, const char* identifier) {
    uint8_t* p = fieldsOf(sector, 7, "writeVolumeStructureDescriptor");
    p[0] = 0;
    setISODString(p + 1, 5, identifier, false);
    p[6] = 1;
}

// Each descriptor is tagged with the sector it is stored in, so a second copy of the sequence must
// be written again with its own firstSector rather than duplicated byte for byte. The terminating
// descriptor has to stay last because it ends the sequence for a reader.
void TMBVirtualUDFDescriptorWriter::writeVolumeDescriptorSequence(std::span<uint8_t> sixSectors,
                                                                  const TMBVirtualUDFImageLayout& layout,
                                                                  uint32_t firstSector) {
    fieldsOf(sixSectors, sequenceSectors * sectorSize, "writeVolumeDescriptorSequence");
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
    uint8_t* p = fieldsOf(sector, 512, "writePrimaryVolumeDescriptor");
    // The sequence number rises with the position in the sequence: 0 here, up to 4 in the
    // unallocated space descriptor.
    UDFPutU32(p + 16, 0);
    UDFPutU32(p + 20, 0);
    writeDString(p + 24, 32, layout.volumeIdentifier);
    UDFPutU16(p + 56, 1);
    UDFPutU16(p + 58, 1);
    UDFPutU16(p + 60, 2);
    UDFPutU16(p + 62, 2);
    UDFPutU32(p + 64, 1);
    UDFPutU32(p + 68, 1);
    writeDString(p + 72, 128, volumeSetIdentifier(layout));
    writeCharacterSet(p + 200);
    writeCharacterSet(p + 264);
    writeApplicationIdentifier(p + 344);
    writeTimeStamp(p + 376, layout);
    writeDeveloperIdentifier(p + 388);
    finishDescriptor(sector, primaryVolume, location, 512);
}

void TMBVirtualUDFDescriptorWriter::writeImplementationUseVolumeDescriptor(std::span<uint8_t> sector,
                                                                           const TMBVirtualUDFImageLayout& layout,
                                                                           uint32_t location) {
    uint8_t* p = fieldsOf(sector, 512, "writeImplementationUseVolumeDescriptor");
    UDFPutU32(p + 16, 1);
    writeUdfIdentifier(p + 20, UDFLVInfo, layout.udfRevision);
    writeCharacterSet(p + 52);
    writeDString(p + 116, 128, layout.volumeIdentifier);
    writeDeveloperIdentifier(p + 352);
    finishDescriptor(sector, implementationUseVolume, location, 512);
}

void TMBVirtualUDFDescriptorWriter::writePartitionDescriptor(std::span<uint8_t> sector,
                                                             const TMBVirtualUDFImageLayout& layout,
                                                             uint32_t location) {
    uint8_t* p = fieldsOf(sector, 512, "writePartitionDescriptor");
    UDFPutU32(p + 16, 2);
    UDFPutU16(p + 20, 1);
    UDFPutU16(p + 22, 0);
    // Byte 24 is the flags byte of the identifier, so the text starts one byte later.
    moveStringData(UDFNSR03, p + 25, 23);
    UDFPutU32(p + 184, 1);
    // Physical block numbers count from this start, which is why the other writers subtract
    // partitionStart from absolute sectors.
    UDFPutU32(p + 188, layout.partitionStart);
    UDFPutU32(p + 192, layout.partitionLength());
    writeDeveloperIdentifier(p + 196);
    finishDescriptor(sector, partition, location, 512);
}

void TMBVirtualUDFDescriptorWriter::writeLogicalVolumeDescriptor(std::span<uint8_t> sector,
                                                                 const TMBVirtualUDFImageLayout& layout,
                                                                 uint32_t location) {
    uint8_t* p = fieldsOf(sector, 510, "writeLogicalVolumeDescriptor");
    UDFPutU32(p + 16, 3);
    writeCharacterSet(p + 20);
    writeDString(p + 84, 128, layout.volumeIdentifier);
    UDFPutU32(p + 212, sectorSize);
    writeDomainIdentifier(p + 216, layout.udfRevision);
    // Points to the file set descriptor at block 0 of the metadata partition, the same location
    // that writeFileSetDescriptor puts in its tag.
    writeLongAllocation(p + 248, 2 * sectorSize, 0, metadataPartitionReference);
    // The map table holds two maps of 6 and 64 bytes, 70 in all. They start at byte 440, so the
    // descriptor ends at 510, the length that is checked and tagged.
    UDFPutU32(p + 264, 70);
    UDFPutU32(p + 268, 2);
    writeDeveloperIdentifier(p + 272);
    UDFPutU32(p + 432, 2 * sectorSize);
    UDFPutU32(p + 436, integritySequenceSector);
    // The first map is the physical partition and gets reference 0. It is six bytes long and names
    // partition number 0, as set in the partition descriptor.
    p[440] = 1;
    p[441] = 6;
    UDFPutU16(p + 442, 1);
    UDFPutU16(p + 444, 0);
    // The second map is the metadata partition and gets reference 1. It lies on top of the same
    // physical partition and locates the two metadata file entries by physical block.
    p[446] = 2;
    p[447] = 64;
    writeUdfIdentifier(p + 450, UDFMetadata, layout.udfRevision);
    UDFPutU16(p + 482, 1);
    UDFPutU16(p + 484, 0);
    // The main metadata file entry is the first block of the partition, where
    // writeMetadataFileEntry expects it; the mirror entry follows as an offset from the partition
    // start.
    UDFPutU32(p + 486, 0);
    UDFPutU32(p + 490, layout.mirrorEntrySector - layout.partitionStart);
    UDFPutU32(p + 494, none);
    UDFPutU32(p + 498, layout.metadataSectors());
    UDFPutU16(p + 502, static_cast<uint16_t>(layout.sectorAlignment));
    p[504] = 1;
    finishDescriptor(sector, logicalVolume, location, 510);
}

void TMBVirtualUDFDescriptorWriter::writeUnallocatedSpaceDescriptor(std::span<uint8_t> sector, uint32_t location) {
    uint8_t* p = fieldsOf(sector, 24, "writeUnallocatedSpaceDescriptor");
    UDFPutU32(p + 16, 4);
    UDFPutU32(p + 20, 0);
    finishDescriptor(sector, unallocatedSpace, location, 24);
}

void TMBVirtualUDFDescriptorWriter::writeTerminatingDescriptor(std::span<uint8_t> sector, uint32_t location) {
    // Only the size check matters here, as the descriptor has no fields besides its tag.
    fieldsOf(sector, 512, "writeTerminatingDescriptor");
    finishDescriptor(sector, terminating, location, 512);
}

void TMBVirtualUDFDescriptorWriter::writeAnchorVolumeDescriptorPointer(std::span<uint8_t> sector,
                                                                       const TMBVirtualUDFImageLayout& layout,
                                                                       uint32_t location) {
    uint8_t* p = fieldsOf(sector, 512, "writeAnchorVolumeDescriptorPointer");
    // Both sequences are announced as 16 sectors long, although writeVolumeDescriptorSequence
    // fills only the first six; the main and the reserve copy are found through these two extents.
    UDFPutU32(p + 16, 16 * sectorSize);
    UDFPutU32(p + 20, mainSequenceSector);
    UDFPutU32(p + 24, 16 * sectorSize);
    UDFPutU32(p + 28, layout.reserveSequenceStart());
    finishDescriptor(sector, anchorPointer, location, 512);
}

void TMBVirtualUDFDescriptorWriter::writeLogicalVolumeIntegrityDescriptor(std::span<uint8_t> sector,
                                                                          const TMBVirtualUDFImageLayout& layout,
                                                                          uint32_t location) {
    uint8_t* p = fieldsOf(sector, 142, "writeLogicalVolumeIntegrityDescriptor");
    writeTimeStamp(p + 16, layout);
    UDFPutU32(p + 28, 1);
    UDFPutU64(p + 40, layout.nextUniqueID);
    // Two partitions mean two tables of two entries: free space at 80 and 84, which is zero
    // because the image is full, then sizes at 88 and 92. The entries follow the order of the
    // partition maps, physical before metadata.
    UDFPutU32(p + 72, 2);
    // The 46 bytes of implementation use start at 96 and hold a 32-byte identifier, two 4-byte
    // counts and three 2-byte revisions, ending at 142.
    UDFPutU32(p + 76, 46);
    UDFPutU32(p + 80, 0);
    UDFPutU32(p + 84, 0);
    UDFPutU32(p + 88, layout.partitionLength());
    UDFPutU32(p + 92, layout.metadataSectors());
    writeDeveloperIdentifier(p + 96);
    UDFPutU32(p + 128, layout.fileCount);
    UDFPutU32(p + 132, layout.directoryCount);
    UDFPutU16(p + 136, layout.udfRevision);
    UDFPutU16(p + 138, layout.udfRevision);
    UDFPutU16(p + 140, layout.udfRevision);
    finishDescriptor(sector, logicalVolumeIntegrity, location, 142);
}

// Describes the metadata area itself as a file with a single short extent and no extended
// attributes. The caller chooses the area through areaStartSector, while isMirror selects the file
// type and the location of the entry. Blocks are physical here: with the partition at 288, an area
// at sector 320 begins at block 32.
void TMBVirtualUDFDescriptorWriter::writeMetadataFileEntry(std::span<uint8_t> sector,
                                                           const TMBVirtualUDFImageLayout& layout, bool isMirror,
                                                           uint32_t areaStartSector) {
    uint8_t* p = fieldsOf(sector, fileEntryHeaderLength + 8, "writeMetadataFileEntry");
    uint32_t entrySector = isMirror ? layout.mirrorEntrySector : layout.partitionStart;
    uint64_t areaBytes = uint64_t{layout.metadataSectors()} * sectorSize;
    writeFileEntryHeader(p, layout, isMirror ? metadataMirrorFileType : metadataFileType, shortAllocation, 0, 0, areaBytes,
                         layout.metadataSectors(), 0, 0, 8);
    UdfEntity(UDFMetadata, 0).udfImplementationIdentifier(p + 168);
    UDFPutU32(p + fileEntryHeaderLength, static_cast<uint32_t>(areaBytes));
    UDFPutU32(p + fileEntryHeaderLength + 4, areaStartSector - layout.partitionStart);
    finishDescriptor(sector, extendedFileEntry, entrySector - layout.partitionStart, fileEntryHeaderLength + 8);
}

void TMBVirtualUDFDescriptorWriter::writeFileSetDescriptor(std::span<uint8_t> sector,
                                                           const TMBVirtualUDFImageLayout& layout) {
    uint8_t* p = fieldsOf(sector, 512, "writeFileSetDescriptor");
    if (layout.nodes.empty()) TMB_FAIL(writerClass, "writeFileSetDescriptor", "Image layout without root directory");
    writeTimeStamp(p + 16, layout);
    UDFPutU16(p + 28, 3);
    UDFPutU16(p + 30, 3);
    UDFPutU32(p + 32, 1);
    UDFPutU32(p + 36, 1);
    writeCharacterSet(p + 48);
    writeDString(p + 112, 128, layout.volumeIdentifier);
    writeCharacterSet(p + 240);
    writeDString(p + 304, 32, layout.volumeIdentifier);
    // Node 0 is the root directory. A node's file entry always lies in the sector just before its
    // sectorStart, a rule that the file entries and directory records rely on too.
    writeLongAllocation(p + 400, sectorSize, metadataBlock(layout, layout.nodes[0].sectorStart - 1),
                        metadataPartitionReference);
    writeDomainIdentifier(p + 416, layout.udfRevision);
    finishDescriptor(sector, fileSet, 0, 512);
}

// Uses half of the descriptors that fit, rounded up. With a 2048-byte sector, a 216-byte header
// and 76 bytes of attributes, 1756 bytes remain, room for 109 descriptors, so the limit is 55.
std::size_t TMBVirtualUDFDescriptorWriter::maximumFileExtents() {
    std::size_t fit = (sectorSize - fileEntryHeaderLength - extendedAttributesLength) / 16;
    return (fit + 1) / 2;
}

// Cuts extents into pieces no longer than maximumExtentLength, because the length field of a
// descriptor has only 30 bits. An extent of twice the maximum plus one byte gives three pieces,
// the last one byte long; an empty extent gives none.
std::vector<TMBVirtualUDFWrittenExtent> TMBVirtualUDFDescriptorWriter::splitExtents(
    const std::vector<TMBVirtualUDFWrittenExtent>& extents) {
    std::vector<TMBVirtualUDFWrittenExtent> split;
    for (const auto& extent : extents) {
        uint64_t remaining = extent.byteLength;
        uint32_t start = extent.sectorStart;
        while (remaining > 0) {
            uint64_t length = std::min(remaining, maximumExtentLength);
            split.push_back({start, length});
            // Rounds up to whole sectors. The pieces stay contiguous only while
            // maximumExtentLength is a multiple of the sector size.
            start += static_cast<uint32_t>((length + sectorSize - 1) / sectorSize);
            remaining -= length;
        }
    }
    return split;
}

// Gives the number of pieces splitExtents would return without building them, so a plan can be
// compared with maximumFileExtents early. Both must keep the same rounding.
std::size_t TMBVirtualUDFDescriptorWriter::countFileExtents(const std::vector<TMBVirtualUDFWrittenExtent>& extents) {
    std::size_t count = 0;
    for (const auto& extent : extents) count += (extent.byteLength + maximumExtentLength - 1) / maximumExtentLength;
    return count;
}

void TMBVirtualUDFDescriptorWriter::writeFileEntry(std::span<uint8_t> sector, const TMBVirtualUDFImageLayout& layout,
                                                   const TMBVirtualUDFWrittenNode& node) {
    uint8_t* p = fieldsOf(sector, sectorSize, "writeFileEntry");
    // For files as well as directories the entry precedes sectorStart and must lie in the metadata
    // area. File data is located by the extents instead.
    uint32_t location = metadataBlock(layout, node.sectorStart - 1);
    uint8_t* descriptors = p + fileEntryHeaderLength + extendedAttributesLength;
    uint32_t descriptorsLength;
    if (node.isDirectory) {
        uint16_t linkCount = 1;
        // One link comes from the parent and one more from the parent record of each subdirectory:
        // two subdirectories and five files give 3.
        for (std::size_t child : node.children)
            if (layout.nodes.at(child).isDirectory) ++linkCount;
        writeFileEntryHeader(p, layout, directoryType, shortAllocation, UDFDirectoryPermissions, linkCount,
                             node.byteLength, node.sectorLength, node.uniqueID, extendedAttributesLength, 8);
        // A short descriptor names no partition and is read in that of the entry, which suits
        // directory data since it is in the metadata partition too. The byteLength recorded here
        // has to equal the size of what directoryIdentifiers returns.
        UDFPutU32(descriptors, static_cast<uint32_t>(node.byteLength));
        UDFPutU32(descriptors + 4, metadataBlock(layout, node.sectorStart));
        descriptorsLength = 8;
    } else {
        std::vector<TMBVirtualUDFWrittenExtent> extents = splitExtents(node.extents);
        // Checked before the descriptors are written, so that they cannot run past the end of the
        // sector.
        if (extents.size() > maximumFileExtents())
            TMB_FAIL(writerClass, "writeFileEntry", "Too many file extents");
        descriptorsLength = static_cast<uint32_t>(extents.size() * 16);
        writeFileEntryHeader(p, layout, node.isTransportStream ? realTimeFileType : fileType, longAllocation,
                             UDFFilePermissions, 1, node.byteLength, node.sectorLength, node.uniqueID,
                             extendedAttributesLength, descriptorsLength);
        for (std::size_t i = 0; i < extents.size(); ++i) {
            // Without this test the subtraction below would wrap to a huge block number.
            if (extents[i].sectorStart < layout.partitionStart)
                TMB_FAIL(writerClass, "writeFileEntry", "File extent before the partition");
            // File data lies in the physical partition while the entry is in the metadata
            // partition, so the descriptor has to be a long one that names its partition.
            writeLongAllocation(descriptors + 16 * i, static_cast<uint32_t>(extents[i].byteLength),
                                extents[i].sectorStart - layout.partitionStart, physicalPartitionReference);
        }
    }
    writeDeveloperIdentifier(p + 168);
    writeExtendedAttributes(p + fileEntryHeaderLength, layout, location);
    finishDescriptor(sector, extendedFileEntry, location,
                     fileEntryHeaderLength + extendedAttributesLength + descriptorsLength);
}

// Returns the size of a directory record rounded up to a multiple of four. The null target only
// measures the encoded name: with a 38-byte header, a name of 9 bytes makes 47, rounded to 48.
std::size_t TMBVirtualUDFDescriptorWriter::fileIdentifierLength(const std::string& name) {
    std::size_t nameLength = setOSTACompactEncodingString(name, nullptr, 255, false);
    return (fileIdentifierHeaderLength + nameLength + 3) / 4 * 4;
}

std::size_t TMBVirtualUDFDescriptorWriter::appendFileIdentifier(std::vector<uint8_t>& data, uint8_t characteristics,
                                                                const std::string& name, uint32_t entryBlock,
                                                                uint32_t uniqueID, uint32_t tagLocation) {
    std::size_t start = data.size();
    std::size_t length = fileIdentifierLength(name);
    data.resize(start + length, 0);
    // Taken after the resize, which may move the vector's storage. The resize also zeroes the new
    // bytes, including the padding behind the name.
    uint8_t* p = data.data() + start;
    std::size_t nameLength = setOSTACompactEncodingString(name, p + fileIdentifierHeaderLength, 255, false);
    UDFPutU16(p + 16, 1);
    p[18] = characteristics;
    p[19] = static_cast<uint8_t>(nameLength);
    writeLongAllocation(p + 20, sectorSize, entryBlock, metadataPartitionReference);
    // Bytes 32 to 35 are the end of the long descriptor started at 20, in the part
    // writeLongAllocation leaves alone.
    UDFPutU32(p + 32, uniqueID);
    UDFPutU16(p + 36, 0);
    setTag(std::span<uint8_t>(p, length), fileIdentifier, tagLocation, descriptorVersion,
           static_cast<uint16_t>(length - UDFTagLength));
    return length;
}

// Builds the contents of a directory: the record for the parent first, with an empty name, then
// the children in their stored order. Records are packed without regard to sector boundaries, so
// one may begin in one block and end in the next.
std::vector<uint8_t> TMBVirtualUDFDescriptorWriter::directoryIdentifiers(const TMBVirtualUDFImageLayout& layout,
                                                                         const TMBVirtualUDFWrittenNode& directory,
                                                                         uint32_t firstBlock) {
    constexpr uint8_t directoryBit = 2, parentBit = 8;
    std::vector<uint8_t> data;
    // Gives the block in which the next record begins, as its tag requires. It is evaluated before
    // the append changes the size: with 2048-byte sectors, a record starting at byte 2040 belongs
    // to firstBlock, one starting at 2048 to the block after it.
    auto blockOfNext = [&] { return firstBlock + static_cast<uint32_t>(data.size() / sectorSize); };
    // The parent index has to be valid for the root as well; at() throws for an index outside the
    // layout.
    const TMBVirtualUDFWrittenNode& parent = layout.nodes.at(directory.parent);
    appendFileIdentifier(data, directoryBit | parentBit, std::string(), metadataBlock(layout, parent.sectorStart - 1),
                         parent.uniqueID, blockOfNext());
    for (std::size_t index : directory.children) {
        const TMBVirtualUDFWrittenNode& child = layout.nodes.at(index);
        appendFileIdentifier(data, child.isDirectory ? directoryBit : 0, child.name,
                             metadataBlock(layout, child.sectorStart - 1), child.uniqueID, blockOfNext());
    }
    return data;
}
