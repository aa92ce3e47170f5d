#pragma once
// One file entry or extended file entry as read from the medium: its ICB tag, attributes, times,
// extended attributes and allocation descriptors (short, long or the data embedded in the entry).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ImpEntity.h"
#include "ImplementationAttribute.h"
#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBValue.h"
#include "UDFAllocationDescriptor.h"
#include "UDFDescriptorTagFields.h"
#include "UDFFileEntryFields.h"

class UDFFileEntry : public TMBObject {
public:
    static constexpr uint16_t fileEntryTag = UDFDescriptorTagFields::fileEntry;
    static constexpr uint16_t extendedFileEntryTag = UDFDescriptorTagFields::extendedFileEntry;
    static constexpr uint8_t directoryFileType = UDFFileEntryFields::directoryType;
    static constexpr uint8_t metadataFileType = UDFFileEntryFields::metadataFileType;
    enum AllocationType : uint8_t { shortDescriptors = 0, longDescriptors = 1, extendedDescriptors = 2, embedded = 3 };

    // initFromData: parses the entry at the start of a block; none when its tag, checksum or CRC is
    // wrong or its lengths (L_EA, L_AD) leave the block. Short descriptors and embedded data belong
    // to icbPartition, the partition the entry was read from.
    static TMBRef<UDFFileEntry> fileEntryFromData(std::span<const uint8_t> block, uint16_t icbPartition);

    bool isExtendedFileEntry = false;
    uint8_t fileType = 0;
    AllocationType allocationType = shortDescriptors;
    std::vector<UDFAllocationDescriptor> allocationDescriptors;
    std::vector<uint8_t> embeddedData;  // the data of an entry of allocation type "embedded"
    uint32_t fileLocation = 0;          // the first descriptor's location
    uint64_t fileLength = 0;            // the sum of the descriptors' lengths

    uint32_t priorRecordedNumberofDirectEntries = 0;
    uint16_t strategyType = 0;
    uint8_t strategyParameter1 = 0;
    uint8_t strategyParameter2 = 0;
    uint16_t maximumNumberOfEntries = 0;
    uint32_t parentICBLocation = 0;
    uint16_t parentICBPartition = 0;
    uint16_t ICBTagFlags = 0;
    uint32_t Uid = 0;
    uint32_t Gid = 0;
    uint32_t permissions = 0;
    uint16_t fileLinkCount = 0;
    uint8_t recordFormat = 0;
    uint8_t recordDisplayAttributes = 0;
    uint32_t recordLength = 0;
    uint64_t informationLength = 0;
    uint64_t objectSize = 0;
    uint64_t logicalBlocksRecorded = 0;
    std::optional<TMBValue::Date> accessTime;
    std::optional<TMBValue::Date> modificationTime;
    std::optional<TMBValue::Date> creationTime;
    std::optional<TMBValue::Date> attributeTime;
    uint32_t checkpoint = 0;
    uint32_t extAttrICBLocation = 0;
    uint32_t extAttrICBLength = 0;
    uint16_t extAttrICBPartition = 0;
    uint32_t streamICBLocation = 0;
    uint32_t streamICBLength = 0;
    uint16_t streamICBPartition = 0;
    ImpEntity impEntity;
    uint64_t uniqueID = 0;
    uint32_t implementationAttributesLocation = 0;
    uint32_t applicationAttributesLocation = 0;
    std::vector<TMBRef<ImplementationAttribute>> impAttributes;

    bool isDirectory() const { return fileType == directoryFileType; }
    std::string className() const override { return "UDFFileEntry"; }

    // Reads allocation descriptors of the given kind from an area (also that of an allocation
    // extent descriptor); short descriptors get the partition given. Zero-length descriptors end
    // the list, as recorded media mark its end.
    static std::vector<UDFAllocationDescriptor> allocationDescriptorsFromArea(std::span<const uint8_t> area,
                                                                             AllocationType type, uint16_t partition);

private:
    void readExtendedAttributes(std::span<const uint8_t> attributes);
};
