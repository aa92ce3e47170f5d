#include "UDFFileEntry.h"

#include "TMBByteReader.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

namespace {
constexpr std::size_t fileEntryHeaderLength = 176;
constexpr std::size_t extendedFileEntryHeaderLength = 216;
constexpr std::size_t extendedAttributeHeaderLength = 24;
constexpr std::size_t attributeRecordHeaderLength = 12;
constexpr uint32_t extentLengthMask = 0x3FFFFFFF;

std::optional<TMBValue::Date> timeAt(std::span<const uint8_t> block, std::size_t offset) {
    return NSDateFromTimeStamp(block.data() + offset);
}
}

std::vector<UDFAllocationDescriptor> UDFFileEntry::allocationDescriptorsFromArea(std::span<const uint8_t> area,
                                                                                AllocationType type, uint16_t partition) {
    std::vector<UDFAllocationDescriptor> descriptors;
    const std::size_t size = type == shortDescriptors ? 8 : 16;
    TMBByteReader reader(area);
    while (reader.remaining() >= size) {
        TMBByteReader descriptor = reader.subReader(size);
        UDFAllocationDescriptor ad;
        const uint32_t length = descriptor.u32le();
        ad.fileLength = length & extentLengthMask;
        ad.extentType = static_cast<uint8_t>(length >> 30);
        ad.fileLocation = descriptor.u32le();
        ad.filePartition = type == shortDescriptors ? partition : descriptor.u16le();
        if (ad.fileLength == 0) break;
        descriptors.push_back(ad);
    }
    return descriptors;
}

TMBRef<UDFFileEntry> UDFFileEntry::fileEntryFromData(std::span<const uint8_t> block, uint16_t icbPartition) {
    TMBRef<UDFFileEntry> entry = TMBMake<UDFFileEntry>();
    if (validateDescriptor(block, fileEntryTag)) entry->isExtendedFileEntry = false;
    else if (validateDescriptor(block, extendedFileEntryTag)) entry->isExtendedFileEntry = true;
    else return nullptr;
    const bool extended = entry->isExtendedFileEntry;
    const std::size_t headerLength = extended ? extendedFileEntryHeaderLength : fileEntryHeaderLength;
    if (block.size() < headerLength) return nullptr;

    TMBByteReader icb(block.subspan(16, 20));
    entry->priorRecordedNumberofDirectEntries = icb.u32le();
    entry->strategyType = icb.u16le();
    entry->strategyParameter1 = icb.u8();
    entry->strategyParameter2 = icb.u8();
    entry->maximumNumberOfEntries = icb.u16le();
    icb.skip(1);
    entry->fileType = icb.u8();
    entry->parentICBLocation = icb.u32le();
    entry->parentICBPartition = icb.u16le();
    entry->ICBTagFlags = icb.u16le();
    entry->allocationType = static_cast<AllocationType>(entry->ICBTagFlags & 0x07);

    TMBByteReader fields(block);
    fields.seek(36);
    entry->Uid = fields.u32le();
    entry->Gid = fields.u32le();
    entry->permissions = fields.u32le();
    entry->fileLinkCount = fields.u16le();
    entry->recordFormat = fields.u8();
    entry->recordDisplayAttributes = fields.u8();
    entry->recordLength = fields.u32le();
    entry->informationLength = fields.u64le();
    if (extended) {
        entry->objectSize = fields.u64le();
        entry->logicalBlocksRecorded = fields.u64le();
        entry->accessTime = timeAt(block, 80);
        entry->modificationTime = timeAt(block, 92);
        entry->creationTime = timeAt(block, 104);
        entry->attributeTime = timeAt(block, 116);
        fields.seek(128);
        entry->checkpoint = fields.u32le();
        fields.skip(4);
    } else {
        entry->objectSize = entry->informationLength;
        entry->logicalBlocksRecorded = fields.u64le();
        entry->accessTime = timeAt(block, 72);
        entry->modificationTime = timeAt(block, 84);
        entry->attributeTime = timeAt(block, 96);
        fields.seek(108);
        entry->checkpoint = fields.u32le();
    }
    entry->extAttrICBLength = fields.u32le();
    entry->extAttrICBLocation = fields.u32le();
    entry->extAttrICBPartition = fields.u16le();
    fields.skip(6);
    if (extended) {
        entry->streamICBLength = fields.u32le();
        entry->streamICBLocation = fields.u32le();
        entry->streamICBPartition = fields.u16le();
        fields.skip(6);
    }
    entry->impEntity = ImpEntity::initFromImpRecord(block.data() + fields.position());
    fields.skip(ImpEntity::byteLength);
    entry->uniqueID = fields.u64le();
    const uint32_t lengthOfExtendedAttributes = fields.u32le();
    const uint32_t lengthOfAllocationDescriptors = fields.u32le();
    if (!fields.ok() || fields.position() != headerLength) return nullptr;
    if (uint64_t{lengthOfExtendedAttributes} + lengthOfAllocationDescriptors > block.size() - headerLength) return nullptr;

    entry->readExtendedAttributes(block.subspan(headerLength, lengthOfExtendedAttributes));
    const std::span<const uint8_t> area = block.subspan(headerLength + lengthOfExtendedAttributes, lengthOfAllocationDescriptors);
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
    if (entry->allocationType == embedded) entry->fileLength = entry->embeddedData.size();
    return entry;
}

void UDFFileEntry::readExtendedAttributes(std::span<const uint8_t> attributes) {
    // Attributes are not needed to read a file: a damaged record ends the list without failing.
    if (attributes.size() < extendedAttributeHeaderLength) return;
    TMBByteReader header(attributes.subspan(16, 8));
    implementationAttributesLocation = header.u32le();
    applicationAttributesLocation = header.u32le();
    std::size_t offset = extendedAttributeHeaderLength;
    while (attributes.size() - offset >= attributeRecordHeaderLength) {
        TMBByteReader record(attributes.subspan(offset));
        const uint32_t type = record.u32le();
        record.skip(4);
        const uint32_t length = record.u32le();
        if (length < attributeRecordHeaderLength || length > attributes.size() - offset) return;
        if (type == ImplementationAttribute::implementationUseType)
            if (TMBRef<ImplementationAttribute> attribute = ImplementationAttribute::createFromRecord(attributes.subspan(offset, length)))
                impAttributes.push_back(attribute);
        offset += length;
    }
}
