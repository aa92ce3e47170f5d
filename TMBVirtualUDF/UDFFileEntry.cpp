/*
 * Parses a file entry of a UDF volume, plain or extended, into a UDFFileEntry object. The tag
 * decides which of two offset tables applies, and one sequence of reads then serves both kinds.
 * Behind the fixed header come the extended attributes and then the allocation area, which holds
 * either a list of extents or the file data itself. A bad tag or lengths that exceed the block
 * give a null result, whereas damaged attributes are merely cut short.
 */
#include "UDFFileEntry.h"

#include "UDFLittleEndian.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

namespace {
constexpr std::size_t extendedAttributeHeaderLength = 24;
constexpr std::size_t attributeRecordHeaderLength = 12;
// The low 30 bits hold the length and the top two the extent type: 0x40000800 is an extent of type
// 1 with 2048 bytes.
constexpr uint32_t extentLengthMask = 0x3FFFFFFF;

// Where the fields behind the information length lie in each kind of entry (0: not recorded).
struct EntryLayout {
    std::size_t headerLength;
    std::size_t objectSize;
    std::size_t logicalBlocksRecorded;
    std::size_t accessTime;
    std::size_t modificationTime;
    std::size_t creationTime;
    std::size_t attributeTime;
    std::size_t checkpoint;
    std::size_t extendedAttributeICB;
    std::size_t streamICB;
    std::size_t implementationIdentifier;
    std::size_t uniqueID;
    std::size_t extendedAttributesLength;  // L_EA, then L_AD
};
// The values are in the order of the struct members. A plain entry has no object size, creation
// time or stream ICB, hence its zeros; the reads of these test for zero first, as offset 0 would
// otherwise hit the tag.
constexpr EntryLayout fileEntryLayout{176, 0, 64, 72, 84, 0, 96, 108, 112, 0, 128, 160, 168};
constexpr EntryLayout extendedFileEntryLayout{216, 64, 72, 80, 92, 104, 116, 128, 136, 152, 168, 200, 208};
}

// Reads descriptors until the area ends or one has length zero. Short descriptors are 8 bytes and
// name no partition, so they take the one passed in; long ones are 16 bytes and carry their own.
std::vector<UDFAllocationDescriptor> UDFFileEntry::allocationDescriptorsFromArea(std::span<const uint8_t> area,
                                                                                AllocationType type, uint16_t partition) {
    std::vector<UDFAllocationDescriptor> descriptors;
    const std::size_t size = type == shortDescriptors ? 8 : 16;
    // The offset never passes the area's size, so the subtraction cannot wrap. A remainder too
    // small for a descriptor is ignored: 20 bytes of short descriptors give two, with 4 left over.
    for (std::size_t offset = 0; area.size() - offset >= size; offset += size) {
        const uint8_t* descriptor = area.data() + offset;
        UDFAllocationDescriptor ad;
        const uint32_t length = UDFGetU32(descriptor);
        ad.fileLength = length & extentLengthMask;
        ad.extentType = static_cast<uint8_t>(length >> 30);
        ad.fileLocation = UDFGetU32(descriptor + 4);
        ad.filePartition = type == shortDescriptors ? partition : UDFGetU16(descriptor + 8);
        // A zero length ends the list even if more bytes follow, whatever the extent type says.
        if (ad.fileLength == 0) break;
        descriptors.push_back(ad);
    }
    return descriptors;
}

// The caller passes the partition the entry was read from, because short descriptors depend on it.
// Null means that the block is not a usable file entry.
TMBRef<UDFFileEntry> UDFFileEntry::fileEntryFromData(std::span<const uint8_t> block, uint16_t icbPartition) {
    bool extended = false;
    if (!validateDescriptor(block, fileEntryTag)) {
        if (!validateDescriptor(block, extendedFileEntryTag)) return nullptr;
        extended = true;
    }
    const EntryLayout& layout = extended ? extendedFileEntryLayout : fileEntryLayout;
    // Has to come before the reads and before the subtraction in the later length check, which
    // relies on the block being at least this long.
    if (block.size() < layout.headerLength) return nullptr;
    // Every field read below lies inside the header length just checked.
    const uint8_t* fields = block.data();
    auto timeAt = [fields](std::size_t offset) { return NSDateFromTimeStamp(fields + offset); };

    TMBRef<UDFFileEntry> entry = TMBMake<UDFFileEntry>();
    entry->isExtendedFileEntry = extended;
    entry->priorRecordedNumberofDirectEntries = UDFGetU32(fields + 16);
    entry->strategyType = UDFGetU16(fields + 20);
    entry->strategyParameter1 = fields[22];
    entry->strategyParameter2 = fields[23];
    entry->maximumNumberOfEntries = UDFGetU16(fields + 24);
    entry->fileType = fields[27];
    entry->parentICBLocation = UDFGetU32(fields + 28);
    entry->parentICBPartition = UDFGetU16(fields + 32);
    entry->ICBTagFlags = UDFGetU16(fields + 34);
    // The low three bits of the flags select how the allocation area is read; the remaining flags
    // stay available in ICBTagFlags.
    entry->allocationType = static_cast<AllocationType>(entry->ICBTagFlags & 0x07);
    entry->Uid = UDFGetU32(fields + 36);
    entry->Gid = UDFGetU32(fields + 40);
    entry->permissions = UDFGetU32(fields + 44);
    entry->fileLinkCount = UDFGetU16(fields + 48);
    entry->recordFormat = fields[50];
    entry->recordDisplayAttributes = fields[51];
    entry->recordLength = UDFGetU32(fields + 52);
    entry->informationLength = UDFGetU64(fields + 56);
    // A plain entry records no object size, so the information length takes its place.
    entry->objectSize = layout.objectSize ? UDFGetU64(fields + layout.objectSize) : entry->informationLength;
    entry->logicalBlocksRecorded = UDFGetU64(fields + layout.logicalBlocksRecorded);
    entry->accessTime = timeAt(layout.accessTime);
    entry->modificationTime = timeAt(layout.modificationTime);
    if (layout.creationTime) entry->creationTime = timeAt(layout.creationTime);
    entry->attributeTime = timeAt(layout.attributeTime);
    entry->checkpoint = UDFGetU32(fields + layout.checkpoint);
    entry->extAttrICBLength = UDFGetU32(fields + layout.extendedAttributeICB);
    entry->extAttrICBLocation = UDFGetU32(fields + layout.extendedAttributeICB + 4);
    entry->extAttrICBPartition = UDFGetU16(fields + layout.extendedAttributeICB + 8);
    if (layout.streamICB) {
        entry->streamICBLength = UDFGetU32(fields + layout.streamICB);
        entry->streamICBLocation = UDFGetU32(fields + layout.streamICB + 4);
        entry->streamICBPartition = UDFGetU16(fields + layout.streamICB + 8);
    }
    entry->impEntity = ImpEntity::initFromImpRecord(fields + layout.implementationIdentifier);
    entry->uniqueID = UDFGetU64(fields + layout.uniqueID);
    const uint32_t lengthOfExtendedAttributes = UDFGetU32(fields + layout.extendedAttributesLength);
    const uint32_t lengthOfAllocationDescriptors = UDFGetU32(fields + layout.extendedAttributesLength + 4);
    // The sum is formed in 64 bits because two 32-bit lengths from the disc could wrap and pass
    // the test. Once it holds, both subspans below lie inside the block.
    if (uint64_t{lengthOfExtendedAttributes} + lengthOfAllocationDescriptors > block.size() - layout.headerLength) return nullptr;

    entry->readExtendedAttributes(block.subspan(layout.headerLength, lengthOfExtendedAttributes));
    const std::span<const uint8_t> area =
        block.subspan(layout.headerLength + lengthOfExtendedAttributes, lengthOfAllocationDescriptors);
    switch (entry->allocationType) {
        case shortDescriptors:
        case longDescriptors:
            entry->allocationDescriptors = allocationDescriptorsFromArea(area, entry->allocationType, icbPartition);
            break;
        case embedded:
            entry->embeddedData.assign(area.begin(), area.end());
            break;
        default:
            break;  // extended descriptors and unknown kinds: no descriptors; the reader refuses the entry's data
    }
    if (!entry->allocationDescriptors.empty()) entry->fileLocation = entry->allocationDescriptors.front().fileLocation;
    // Adds up the extents as recorded, separately from informationLength, which is the size the
    // entry itself states. Embedded data has no extents, so its byte count is used instead.
    for (const UDFAllocationDescriptor& descriptor : entry->allocationDescriptors) entry->fileLength += descriptor.fileLength;
    if (entry->allocationType == embedded) entry->fileLength = entry->embeddedData.size();
    return entry;
}

void UDFFileEntry::readExtendedAttributes(std::span<const uint8_t> attributes) {
    // Attributes are not needed to read a file: a damaged record ends the list without failing.
    if (attributes.size() < extendedAttributeHeaderLength) return;
    implementationAttributesLocation = UDFGetU32(attributes.data() + 16);
    applicationAttributesLocation = UDFGetU32(attributes.data() + 20);
    std::size_t offset = extendedAttributeHeaderLength;
    // Steps from record to record by the length each one states. The offset never exceeds the
    // size, so the subtraction cannot wrap.
    while (attributes.size() - offset >= attributeRecordHeaderLength) {
        const uint8_t* record = attributes.data() + offset;
        const uint32_t type = UDFGetU32(record);
        const uint32_t length = UDFGetU32(record + 8);
        // The lower bound guarantees progress, since a length of 0 would loop forever; the upper
        // bound keeps the record inside the area. Attributes collected before a bad record are
        // kept.
        if (length < attributeRecordHeaderLength || length > attributes.size() - offset) return;
        // Records of other types, and those createFromRecord returns null for, are skipped and the
        // walk goes on.
        if (type == ImplementationAttribute::implementationUseType)
            if (TMBRef<ImplementationAttribute> attribute = ImplementationAttribute::createFromRecord(attributes.subspan(offset, length)))
                impAttributes.push_back(attribute);
        offset += length;
    }
}
