/*
 * Turns a raw block into a file entry object and decodes lists of allocation descriptors. The tag
 * picks one of two header layouts, all header fields go through one reader whose failure state is
 * tested once, and two lengths from the header then locate the extended attributes and the
 * allocation area behind it. Damage in the header rejects the entry, while damage in the
 * attributes only shortens their list. The descriptor decoder is static and depends on nothing but
 * its arguments.
 */
#include "UDFFileEntry.h"

#include "UDFExtendedAttributeFields.h"
#include "UDFFieldReader.h"
#include "UDFFileEntryFields.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

namespace {
using Fields = UDFFileEntryFields;
using Descriptor = UDFAllocationDescriptorFields;
using Attribute = UDFExtendedAttributeFields;

// A long allocation descriptor (an ICB) at an offset of an entry.
struct LongDescriptor {
    uint32_t length, block;
    uint16_t partition;
};
// The offset differs between the entry kinds, so positions are added at run time: for offset 112
// the length is read at 112, the block at 116 and the partition at 120. The length is the raw
// number, its two high type bits included.
LongDescriptor longDescriptorAt(UDFFieldReader& fields, std::size_t offset) {
    const UDFByteField field{offset, Descriptor::longLength};
    return {fields.number(field.at(Descriptor::extentLength)), fields.number(field.at(Descriptor::longLogicalBlockNumber)),
            fields.number(field.at(Descriptor::longPartitionReferenceNumber))};
}
}

std::vector<UDFAllocationDescriptor> UDFFileEntry::allocationDescriptorsFromArea(std::span<const uint8_t> area,
                                                                                AllocationType type, uint16_t partition) {
    std::vector<UDFAllocationDescriptor> descriptors;
    const std::size_t size = type == shortDescriptors ? Descriptor::shortLength : Descriptor::longLength;
    // Bytes at the end that are too few for a whole descriptor are ignored: a 20-byte area of long
    // descriptors yields one at most.
    for (TMBByteReader reader(area); reader.remaining() >= size;) {
        UDFFieldReader fields(reader.bytes(size));
        UDFAllocationDescriptor ad;
        const uint32_t length = fields.number(Descriptor::extentLength);
        // For example, 0x40000800 splits into 2048 bytes and type 1, allocated but not recorded.
        ad.fileLength = length & Descriptor::extentLengthMask;
        ad.extentType = static_cast<uint8_t>(length >> Descriptor::extentTypeShift);
        ad.fileLocation = type == shortDescriptors ? fields.number(Descriptor::shortExtentPosition)
                                                   : fields.number(Descriptor::longLogicalBlockNumber);
        ad.filePartition = type == shortDescriptors ? partition : fields.number(Descriptor::longPartitionReferenceNumber);
        // The masked length is tested, so a descriptor with type bits but no bytes, such as
        // 0x80000000, also ends the list and is not added.
        if (ad.fileLength == 0) break;
        descriptors.push_back(ad);
    }
    return descriptors;
}

TMBRef<UDFFileEntry> UDFFileEntry::fileEntryFromData(std::span<const uint8_t> block, uint16_t icbPartition) {
    bool extended = false;
    if (!validateDescriptor(block, fileEntryTag)) {
        if (!validateDescriptor(block, extendedFileEntryTag)) return nullptr;
        extended = true;
    }
    const Fields::Kind& layout = extended ? Fields::extendedFileEntry : Fields::fileEntry;
    // Needed before taking the header span and before the subtraction further down, since neither
    // is valid for a block shorter than the 176 or 216 header bytes.
    if (block.size() < layout.headerLength) return nullptr;
    UDFFieldReader fields(block.first(layout.headerLength));
    auto number64 = [&fields](std::size_t offset) { return fields.number(UDFNumberField<uint64_t>{offset}); };
    auto number32 = [&fields](std::size_t offset) { return fields.number(UDFNumberField<uint32_t>{offset}); };
    auto timeAt = [&fields](std::size_t offset) {
        const std::span<const uint8_t> bytes = fields.bytes({offset, UDFTimeStampFields::length});
        std::optional<UDFTimePoint> time;
        // A failed read gives an empty span, from which a fixed-size one must not be taken. A time
        // that cannot be converted stays empty and does not reject the entry.
        if (bytes.size() == isoTimeStamp::byteLength) time = timePointFromTimeStamp(bytes.first<isoTimeStamp::byteLength>());
        return time ? std::optional<TMBValue::Date>(dateFromTimePoint(*time)) : std::nullopt;
    };

    TMBRef<UDFFileEntry> entry = TMBMake<UDFFileEntry>();
    entry->isExtendedFileEntry = extended;
    entry->priorRecordedNumberofDirectEntries = fields.number(Fields::priorRecordedNumberOfDirectEntries);
    entry->strategyType = fields.number(Fields::strategyType);
    entry->strategyParameter1 = fields.number(Fields::strategyParameter1);
    entry->strategyParameter2 = fields.number(Fields::strategyParameter2);
    entry->maximumNumberOfEntries = fields.number(Fields::maximumNumberOfEntries);
    entry->fileType = fields.number(Fields::fileType);
    entry->parentICBLocation = fields.number(Fields::parentICBBlock);
    entry->parentICBPartition = fields.number(Fields::parentICBPartition);
    entry->ICBTagFlags = fields.number(Fields::ICBTagFlags);
    // Flags of 0x0203 give 3, embedded. Values 4 to 7 have no enumerator and end up in the default
    // case below.
    entry->allocationType = static_cast<AllocationType>(entry->ICBTagFlags & UDFICBTagFields::allocationTypeMask);
    entry->Uid = fields.number(Fields::uid);
    entry->Gid = fields.number(Fields::gid);
    entry->permissions = fields.number(Fields::permissions);
    entry->fileLinkCount = fields.number(Fields::fileLinkCount);
    entry->recordFormat = fields.number(Fields::recordFormat);
    entry->recordDisplayAttributes = fields.number(Fields::recordDisplayAttributes);
    entry->recordLength = fields.number(Fields::recordLength);
    entry->informationLength = fields.number(Fields::informationLength);
    // Offset 0 marks a field the kind lacks, so a plain file entry takes its information length as
    // object size. Creation time and stream ICB keep their defaults in the same way.
    entry->objectSize = layout.objectSize ? number64(layout.objectSize) : entry->informationLength;
    entry->logicalBlocksRecorded = number64(layout.logicalBlocksRecorded);
    entry->accessTime = timeAt(layout.accessTime);
    entry->modificationTime = timeAt(layout.modificationTime);
    if (layout.creationTime) entry->creationTime = timeAt(layout.creationTime);
    entry->attributeTime = timeAt(layout.attributeTime);
    entry->checkpoint = number32(layout.checkpoint);
    const LongDescriptor attributes = longDescriptorAt(fields, layout.extendedAttributeICB);
    entry->extAttrICBLength = attributes.length;
    entry->extAttrICBLocation = attributes.block;
    entry->extAttrICBPartition = attributes.partition;
    if (layout.streamDirectoryICB) {
        const LongDescriptor stream = longDescriptorAt(fields, layout.streamDirectoryICB);
        entry->streamICBLength = stream.length;
        entry->streamICBLocation = stream.block;
        entry->streamICBPartition = stream.partition;
    }
    entry->impEntity =
        ImpEntity::initFromImpRecord(fields.bytes({layout.implementationIdentifier, UDFEntityIdentifierFields::length}));
    entry->uniqueID = number64(layout.uniqueID);
    const uint32_t lengthOfExtendedAttributes = number32(layout.lengthOfExtendedAttributes);
    const uint32_t lengthOfAllocationDescriptors = number32(layout.lengthOfAllocationDescriptors);
    // One test covers all header reads above; it has to precede any use of the two lengths, which
    // read as zero after a failure.
    if (!fields.ok()) return nullptr;
    // The sum is widened to 64 bits because two 32-bit lengths could wrap to a small value and
    // pass. In a 2048-byte block an extended entry leaves 1832 bytes for both areas together.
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
    for (const UDFAllocationDescriptor& descriptor : entry->allocationDescriptors) entry->fileLength += descriptor.fileLength;
    // Embedded entries have no descriptors, so the sum above is zero and the length comes from the
    // copied bytes; their location stays 0.
    if (entry->allocationType == embedded) entry->fileLength = entry->embeddedData.size();
    return entry;
}

void UDFFileEntry::readExtendedAttributes(std::span<const uint8_t> attributes) {
    // Attributes are not needed to read a file: a damaged record ends the list without failing.
    using Header = UDFExtendedAttributeHeaderFields;
    if (attributes.size() < Header::length) return;
    UDFFieldReader header(attributes);
    implementationAttributesLocation = header.number(Header::implementationAttributesLocation);
    applicationAttributesLocation = header.number(Header::applicationAttributesLocation);
    std::size_t offset = Header::length;
    // The subtraction cannot wrap: offset starts at 24, no more than the size, and grows only by
    // lengths checked against what remains.
    while (attributes.size() - offset >= Attribute::recordHeaderLength) {
        UDFFieldReader record(attributes.subspan(offset));
        const uint32_t type = record.number(Attribute::attributeType);
        const uint32_t length = record.number(Attribute::attributeLength);
        // The lower bound also guarantees progress, as a zero length would keep the loop on the
        // same record forever.
        if (length < Attribute::recordHeaderLength || length > attributes.size() - offset) return;
        // Records of other types, and those for which no attribute is created, are stepped over
        // and the walk goes on.
        if (type == Attribute::implementationUseType)
            if (TMBRef<ImplementationAttribute> attribute = ImplementationAttribute::createFromRecord(attributes.subspan(offset, length)))
                impAttributes.push_back(attribute);
        offset += length;
    }
}
